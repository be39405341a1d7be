// The any-part-of-the-pixel reduction of finely drawn rows.
#include "imaging/ink_reduce.h"

#include <algorithm>

namespace labelimaging {
namespace {

constexpr uint8_t kPaper = 255;

uint8_t ReduceBlock(const uint8_t* fine, size_t stride, int columns, int rows, int factor) {
  uint8_t darkest = kPaper;
  unsigned sum = 0, paper = 0;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = fine + static_cast<size_t>(y) * stride;
    for (int x = 0; x < columns; ++x) {
      darkest = std::min(darkest, row[x]);
      sum += row[x];
      paper += row[x] == kPaper;
    }
  }
  // Every tone is at least the darkest: the sum tells whether all that is
  // not paper is that one tone.
  const unsigned drawn = static_cast<unsigned>(columns * rows) - paper;
  if (sum == paper * kPaper + drawn * darkest) return darkest;
  // What the block lacks at the page's edge is paper.
  const int missing = factor * factor - columns * rows;
  sum += static_cast<unsigned>(missing) * kPaper;
  return static_cast<uint8_t>((sum + factor * factor / 2) / static_cast<unsigned>(factor * factor));
}

// The same for a whole block of a fixed side: the loops unrolled, for the
// factor the PDF pages are drawn at (pdf_pages.cc).
template <int kSide>
uint8_t ReduceWholeBlock(const uint8_t* fine, size_t stride) {
  uint8_t darkest = kPaper;
  unsigned sum = 0, paper = 0;
  for (int y = 0; y < kSide; ++y) {
    const uint8_t* row = fine + static_cast<size_t>(y) * stride;
    for (int x = 0; x < kSide; ++x) {
      darkest = std::min(darkest, row[x]);
      sum += row[x];
      paper += row[x] == kPaper;
    }
  }
  const unsigned drawn = static_cast<unsigned>(kSide * kSide) - paper;
  if (sum == paper * kPaper + drawn * darkest) return darkest;
  return static_cast<uint8_t>((sum + kSide * kSide / 2) / static_cast<unsigned>(kSide * kSide));
}

bool AllPaper(const uint8_t* fine, size_t stride, int width, int rows) {
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = fine + static_cast<size_t>(y) * stride;
    if (!std::all_of(row, row + width, [](uint8_t v) { return v == kPaper; })) return false;
  }
  return true;
}

}  // namespace

void ReduceInkRow(const uint8_t* fine, size_t stride, int fine_width, int fine_rows, int factor, int out_width,
                  uint8_t* out) {
  if (factor == 1) {
    const int copied = fine_rows > 0 ? std::clamp(fine_width, 0, out_width) : 0;
    std::copy(fine, fine + copied, out);
    std::fill(out + copied, out + out_width, kPaper);
    return;
  }
  // Most of a label is blank tape.
  if (AllPaper(fine, stride, fine_width, fine_rows)) {
    std::fill(out, out + out_width, kPaper);
    return;
  }
  int x = 0;
  if (factor == 3 && fine_rows == 3) {
    for (; x < out_width && x * 3 + 3 <= fine_width; ++x) out[x] = ReduceWholeBlock<3>(fine + x * 3, stride);
  }
  for (; x < out_width; ++x) {
    const int first = x * factor;
    const int columns = std::clamp(fine_width - first, 0, factor);
    out[x] = columns > 0 && fine_rows > 0 ? ReduceBlock(fine + first, stride, columns, fine_rows, factor) : kPaper;
  }
}

}  // namespace labelimaging
