// A row of pixels drawn at `factor` times the resolution, reduced to one
// pixel per factor x factor block by the rule PostScript and PDF printers
// draw by: a pixel that any part of a shape touches takes its ink. Poppler
// without anti-aliasing inks a pixel only when the shape covers its centre,
// so drawn at 180 dpi its thin bars and strokes come out a dot thinner than
// Ghostscript's; drawn finer and reduced by this rule they match.
//   - A block of one tone on paper (white) takes that tone.
//   - A block of several tones (an image) takes their mean, so images keep
//     their tones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace labelimaging {

// `fine` points at the first of `fine_rows` rows (at most `factor`; rows
// missing below them are paper), each `fine_width` pixels, `stride` bytes
// apart. Writes `out_width` pixels to `out`.
void ReduceInkRow(const uint8_t* fine, size_t stride, int fine_width, int fine_rows, int factor, int out_width,
                  uint8_t* out);

}  // namespace labelimaging
