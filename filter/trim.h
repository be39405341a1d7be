// Finding the blank rows at the ends of a page of darkness values. A page
// keeps at least the floor of 150 rows from each end's scan.
#pragma once

#include <cstddef>
#include <cstdint>

namespace labelfilter {

inline constexpr int kTrimFloor = 150;

// Number of bytes at the start equal to `value`, at most nCount.
size_t CountLeadingBytes(const uint8_t* pBytes, size_t nCount, uint8_t value);

// The rows a trimmed page keeps: rows nFirst .. nFirst + nRows - 1.
struct TrimRange {
  int nFirst = 0;
  int nRows = 0;
};

// Scans a page of nHeight rows of nWidth darkness values: trailing blank
// rows, then leading ones, each scan stopping at the floor. Only the first
// nRowsHeld rows are in pPage; the rows after them never arrived and are
// blank.
TrimRange FindTrimRange(const uint8_t* pPage, int nWidth, int nHeight, int nRowsHeld);

}  // namespace labelfilter
