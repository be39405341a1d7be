// The any-part-of-the-pixel reduction of finely drawn rows.
#include "imaging/ink_reduce.h"

#include <algorithm>

namespace labelimaging {
namespace {

constexpr uint8_t kPaper = 255;

uint8_t ReduceBlock(const uint8_t* fine, size_t stride, int columns, int rows, int factor) {
  uint8_t darkest = kPaper;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = fine + static_cast<size_t>(y) * stride;
    for (int x = 0; x < columns; ++x) darkest = std::min(darkest, row[x]);
  }
  unsigned sum = 0;
  bool one_tone = true;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = fine + static_cast<size_t>(y) * stride;
    for (int x = 0; x < columns; ++x) {
      sum += row[x];
      one_tone = one_tone && (row[x] == darkest || row[x] == kPaper);
    }
  }
  if (one_tone) return darkest;
  // What the block lacks at the page's edge is paper.
  const int missing = factor * factor - columns * rows;
  sum += static_cast<unsigned>(missing) * kPaper;
  return static_cast<uint8_t>((sum + factor * factor / 2) / static_cast<unsigned>(factor * factor));
}

}  // namespace

void ReduceInkRow(const uint8_t* fine, size_t stride, int fine_width, int fine_rows, int factor, int out_width,
                  uint8_t* out) {
  for (int x = 0; x < out_width; ++x) {
    const int first = x * factor;
    const int columns = std::clamp(fine_width - first, 0, factor);
    out[x] = columns > 0 && fine_rows > 0 ? ReduceBlock(fine + first, stride, columns, fine_rows, factor) : kPaper;
  }
}

}  // namespace labelimaging
