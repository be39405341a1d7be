// Rendering one sheet: the page's darkness rows, band by band, from the
// input (or the trimmed rows, or the replay file for later copies) into the
// sheet writer, then out as raster lines to the staging buffer.
#pragma once

#include "filter/job_record.h"

namespace labelfilter {

inline constexpr int kBandLines = 512;

// Gives 0 when the sheet was rendered and its lines staged, 1 on failure
// (also when a termination was requested during it).
[[nodiscard]] int RenderPage(Job* job);

}  // namespace labelfilter
