// Finding the blank rows at the ends of a page.
#include "imaging/trim.h"

#include <cstring>

namespace labelimaging {

// Counts the equal bytes at the start of a buffer, and calls a page row blank when that count of
// zeros covers its width. FindTrimRange scans from the end, then from the start without regard to
// the first scan, and only afterwards settles an overlap.
size_t CountLeadingBytes(const uint8_t* bytes, size_t count, uint8_t value) {
  size_t i = 0;
  if (value == 0) {
    // Eight bytes at a time while they are all zero.
    for (; i + 8 <= count; i += 8) {
      uint64_t word;
      // Copied because bytes + i need not be aligned for a uint64_t.
      std::memcpy(&word, bytes + i, 8);
      if (word != 0) break;
    }
  }
  while (i < count && bytes[i] == value) ++i;
  return i;
}

TrimRange FindTrimRange(const uint8_t* page, int width, int height, int rows_held) {
  TrimRange range;
  const int h = height;
  range.rows = h < 0 ? 0 : h;
  if (h <= kTrimFloor) return range;
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  auto blank = [&](int row) {
    // The rows_held test comes first, so a row beyond the buffer is never read.
    return row >= rows_held || CountLeadingBytes(page + static_cast<size_t>(row) * w, w, 0) == w;
  };

  int trailing = 0;
  while (h - trailing > kTrimFloor && blank(h - 1 - trailing)) ++trailing;
  int leading = 0;
  while (leading < h - kTrimFloor && blank(leading)) ++leading;

  // With 301 blank rows both scans count 151, which would leave -1 rows; the leading cut is
  // dropped and 150 stay.
  if (leading <= h - trailing) {
    range.first = leading;
    range.rows = h - trailing - leading;
  } else {
    range.first = 0;
    range.rows = h - trailing;
  }
  return range;
}

}  // namespace labelimaging
