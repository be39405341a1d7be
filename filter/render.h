// Rendering one sheet: the page's darkness rows, band by band, through the
// tone curves and the halftone method into the page bitmap, then out as
// raster lines.
#pragma once

#include "filter/job_record.h"

namespace labelfilter {

// Gives 0 when the sheet was rendered and its lines staged, 1 on failure
// (also when a termination was requested during it).
[[nodiscard]] int RenderPage(Job* pJob);

// The band buffer and the page bitmap, both cleared. Gives 0, or 1 with
// neither allocated.
[[nodiscard]] int AllocBandBuffers(PrintContext* pCtx);

// Tone and halftone for the current band's rows into the bitmap.
void RenderBand(PrintContext* pCtx);

void FreeBandBuffers(PrintContext* pCtx);

}  // namespace labelfilter
