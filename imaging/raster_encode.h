// The printer's raster line commands: one command per line along the tape,
// a one-byte blank-line command for lines without a dot, run-length encoded
// data otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/label_imaging.h"

namespace labelimaging {

inline constexpr uint8_t kRasterLineCmd = 0x47;  // "G"
inline constexpr uint8_t kBlankLineCmd = 0x5A;   // "Z"
inline constexpr int kMaxLineBytes = 70;         // data bytes a line command holds
// A line command buffer: header and the longest encoding of 124 data bytes.
inline constexpr int kLineCmdSize = 3 + 2 * 124;

// Where a tape's dots sit in the raster line. A layout of no line bytes
// sends no line at all.
struct LineLayout {
  int first_dot = 0;
  int printable_dots = 0;
  int line_bytes = kHeadDots / 8;
};

// The layout of a tape; the tape without printable dots has no line bytes.
LineLayout LayoutOf(const Tape& tape);

// The sheet's bitmap: one bit per dot, most significant bit first.
struct BitmapView {
  const uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  size_t row_bytes = 0;
};

// Sends `line_count` lines of the bitmap laid into the raster line. Lines
// beyond the bitmap are blank. Stops when the sink fails; gives the number
// of bytes the sink took.
size_t EncodeRasterLines(const BitmapView& bitmap, int line_count, const LineLayout& layout, bool compress,
                         ByteSink* sink);

// True when the data holds no dot; a length of 0 or 1 counts as blank.
// Looks at whole 16-bit words only: an odd last byte is not looked at (kept
// for compatibility; the printer's lines are 16 bytes).
bool IsBlankLine(const uint8_t* data, int length);

// Replaces the data of the line command (3 header bytes and data, total
// *length bytes, in a buffer of kLineCmdSize bytes) by its run-length
// encoding, even when that is longer, and updates the header and *length.
// Commands shorter than 4 or longer than 127 bytes are left alone.
void CompressLine(uint8_t* cmd, int* length);

}  // namespace labelimaging
