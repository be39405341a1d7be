// Raster line commands and their run-length encoding.
#include "imaging/raster_encode.h"

#include <cstring>

namespace labelimaging {
namespace {

// Copies bitmap dots 0 .. dots - 1 to line dots offset .. offset + dots - 1
// a byte at a time: each bitmap byte lands on at most two line bytes. The
// dots of the last byte past dots are cut off first.
void PlaceDots(const uint8_t* row, int dots, int offset, uint8_t* line, int line_bytes) {
  if (dots <= 0) return;
  const int shift = offset & 7;
  uint8_t* out = line + (offset >> 3);
  const int bytes = (dots + 7) / 8;
  for (int i = 0; i < bytes; ++i) {
    unsigned b = row[i];
    if (i == bytes - 1 && (dots & 7) != 0) b &= 0xFF00u >> (dots & 7);
    out[i] |= static_cast<uint8_t>(b >> shift);
    // The spill into the following byte; past the line it is always empty.
    if (shift != 0 && (offset >> 3) + i + 1 < line_bytes) out[i + 1] |= static_cast<uint8_t>(b << (8 - shift));
  }
}

}  // namespace

bool IsBlankLine(const uint8_t* data, int length) {
  if (length <= 1) return true;
  const int bytes = (length / 2) * 2;
  for (int i = 0; i < bytes; ++i) {
    if (data[i] != 0) return false;
  }
  return true;
}

void CompressLine(uint8_t* cmd, int* length) {
  const int t = *length;
  if (t < 4 || t > 127) return;
  const int n = t - 3;
  const uint8_t* d = cmd + 3;
  uint8_t out[2 * 124];
  int m = 0;
  int q = 0;
  while (q < n) {
    if (q == n - 1) {
      out[m++] = 0x00;
      out[m++] = d[q];
      q += 1;
    } else if (d[q + 1] == d[q]) {
      int r = 2;
      while (q + r < n && d[q + r] == d[q]) ++r;
      out[m++] = static_cast<uint8_t>(257 - r);
      out[m++] = d[q];
      q += r;
    } else {
      int run = n - 1 - q;  // all but the last byte when no repeat follows
      for (int i = q + 1; i <= n - 2; ++i) {
        if (d[i] == d[i + 1]) {
          run = i - q;
          break;
        }
      }
      out[m++] = static_cast<uint8_t>(run - 1);
      std::memcpy(out + m, d + q, static_cast<size_t>(run));
      m += run;
      q += run;
    }
  }
  std::memcpy(cmd + 3, out, static_cast<size_t>(m));
  cmd[1] = static_cast<uint8_t>(m & 0xFF);
  cmd[2] = static_cast<uint8_t>(m >> 8);
  *length = m + 3;
}

LineLayout LayoutOf(const Tape& tape) {
  return LineLayout{tape.first_dot, tape.printable_dots, tape.printable_dots > 0 ? kHeadDots / 8 : 0};
}

size_t EncodeRasterLines(const BitmapView& bitmap, int line_count, const LineLayout& layout, bool compress,
                         ByteSink* sink) {
  size_t sent = 0;
  auto send = [&](const uint8_t* data, size_t size) {
    if (!sink->Write(data, size)) return false;
    sent += size;
    return true;
  };
  if (layout.line_bytes <= 0) return 0;
  const int line_bytes = layout.line_bytes <= kMaxLineBytes ? layout.line_bytes : kMaxLineBytes;
  int dots = layout.printable_dots < bitmap.width ? layout.printable_dots : bitmap.width;
  if (layout.first_dot + dots > line_bytes * 8) dots = line_bytes * 8 - layout.first_dot;
  uint8_t cmd[kLineCmdSize];
  const uint8_t blank = kBlankLineCmd;
  for (int y = 0; y < line_count; ++y) {
    if (y >= bitmap.height) {
      if (!send(&blank, 1)) break;
      continue;
    }
    cmd[0] = kRasterLineCmd;
    cmd[1] = static_cast<uint8_t>(line_bytes & 0xFF);
    cmd[2] = static_cast<uint8_t>(line_bytes >> 8);
    uint8_t* data = cmd + 3;
    std::memset(data, 0, static_cast<size_t>(line_bytes));
    const uint8_t* row = bitmap.bits + static_cast<size_t>(y) * bitmap.row_bytes;
    PlaceDots(row, dots, layout.first_dot, data, line_bytes);
    if (IsBlankLine(data, line_bytes)) {
      if (!send(&blank, 1)) break;
      continue;
    }
    int length = 3 + line_bytes;
    if (compress) CompressLine(cmd, &length);
    if (!send(cmd, static_cast<size_t>(length))) break;
  }
  return sent;
}

}  // namespace labelimaging
