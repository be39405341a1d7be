// Finding the blank rows at the ends of a page.
#include "filter/trim.h"

#include <cstring>

namespace labelfilter {

// Finds the rows a trimmed page keeps: a row is blank when its run of leading zeros spans the
// whole width, and the page is scanned from the bottom, then from the top.
size_t CountLeadingBytes(const uint8_t* pBytes, size_t nCount, uint8_t value) {
  size_t i = 0;
  if (value == 0) {
    // Eight bytes at a time while they are all zero.
    for (; i + 8 <= nCount; i += 8) {
      uint64_t word;
      std::memcpy(&word, pBytes + i, 8);
      if (word != 0) break;
    }
  }
  while (i < nCount && pBytes[i] == value) ++i;
  return i;
}

TrimRange FindTrimRange(const uint8_t* pPage, int nWidth, int nHeight, int nRowsHeld) {
  TrimRange range;
  const int h = nHeight;
  range.nRows = h < 0 ? 0 : h;
  if (h <= kTrimFloor) return range;
  const size_t w = nWidth > 0 ? static_cast<size_t>(nWidth) : 0;
  auto blank = [&](int row) {
    // The held check comes first, so pPage is not read beyond its rows.
    return row >= nRowsHeld || CountLeadingBytes(pPage + static_cast<size_t>(row) * w, w, 0) == w;
  };

  int trailing = 0;
  while (h - trailing > kTrimFloor && blank(h - 1 - trailing)) ++trailing;
  int leading = 0;
  while (leading < h - kTrimFloor && blank(leading)) ++leading;

  // On a blank page of 400 rows both scans count 250 and cross, so rows 0 to 149 are kept.
  if (leading <= h - trailing) {
    range.nFirst = leading;
    range.nRows = h - trailing - leading;
  } else {
    range.nFirst = 0;
    range.nRows = h - trailing;
  }
  return range;
}

}  // namespace labelfilter
