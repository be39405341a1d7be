// Finding the blank rows at the ends of a page of darkness values. A page
// keeps at least the floor of 150 rows from each end's scan.
#pragma once

#include <cstddef>
#include <cstdint>

namespace labelimaging {

inline constexpr int kTrimFloor = 150;

// Number of bytes at the start equal to `value`, at most count.
size_t CountLeadingBytes(const uint8_t* bytes, size_t count, uint8_t value);

// The rows a trimmed page keeps: rows first .. first + rows - 1.
struct TrimRange {
  int first = 0;
  int rows = 0;
};

// Scans a page of height rows of width darkness values: trailing blank
// rows, then leading ones, each scan stopping at the floor. Only the first
// rows_held rows are in page; the rows after them never arrived and are
// blank.
TrimRange FindTrimRange(const uint8_t* page, int width, int height, int rows_held);

}  // namespace labelimaging
