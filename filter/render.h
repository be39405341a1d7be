// Rendering one sheet: the page's darkness rows, band by band, from the
// input (or the trimmed rows, or the replay file for later copies) into the
// sheet writer, then out as raster lines to the staging buffer.
#pragma once

#include "filter/job_record.h"

namespace labelfilter {

inline constexpr int kBandLines = 512;

// True when the sheet was rendered and its lines staged; false on a failure
// (reported) or when a termination was requested during it.
[[nodiscard]] bool RenderPage(Job* job);

}  // namespace labelfilter
