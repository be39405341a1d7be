// Raster line commands and their run-length encoding.
#include "filter/raster_encode.h"

#include <cstring>

namespace labelfilter {
namespace {

// Copies bitmap dots 0 .. nDots - 1 to line dots nOffset .. nOffset + nDots - 1
// a byte at a time: each bitmap byte lands on at most two line bytes. The
// dots of the last byte past nDots are cut off first.
void PlaceDots(const uint8_t* pRow, int nDots, int nOffset, uint8_t* pLine, int nLineBytes) {
  if (nDots <= 0) return;
  const int shift = nOffset & 7;
  uint8_t* out = pLine + (nOffset >> 3);
  const int bytes = (nDots + 7) / 8;
  for (int i = 0; i < bytes; ++i) {
    unsigned b = pRow[i];
    if (i == bytes - 1 && (nDots & 7) != 0) b &= 0xFF00u >> (nDots & 7);
    out[i] |= static_cast<uint8_t>(b >> shift);
    // The spill into the following byte; past the line it is always empty.
    if (shift != 0 && (nOffset >> 3) + i + 1 < nLineBytes) out[i + 1] |= static_cast<uint8_t>(b << (8 - shift));
  }
}

}  // namespace

bool IsBlankLine(const uint8_t* pData, int nLength) {
  if (nLength <= 1) return true;
  // Whole 16-bit words only; an odd last byte is not looked at.
  const int bytes = (nLength / 2) * 2;
  for (int i = 0; i < bytes; ++i) {
    if (pData[i] != 0) return false;
  }
  return true;
}

void CompressLine(uint8_t* pCmd, int* pLength) {
  const int t = *pLength;
  if (t < 4 || t > 127) return;
  const int n = t - 3;
  const uint8_t* d = pCmd + 3;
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
  std::memcpy(pCmd + 3, out, static_cast<size_t>(m));
  pCmd[1] = static_cast<uint8_t>(m & 0xFF);
  pCmd[2] = static_cast<uint8_t>(m >> 8);
  *pLength = m + 3;
}

void EncodeRasterLines(const BitmapView& bitmap, int nLineCount, const MediaInfo& media, bool bCompress,
                       LineSink* pSink) {
  if (media.nSegmentCount == 0) return;
  const int line_bytes = media.nLineBytes <= kMaxLineBytes ? media.nLineBytes : kMaxLineBytes;
  int dots = media.nSegmentDots < bitmap.nWidth ? media.nSegmentDots : bitmap.nWidth;
  if (media.nLineOffset + dots > line_bytes * 8) dots = line_bytes * 8 - media.nLineOffset;
  uint8_t cmd[kLineCmdSize];
  const uint8_t blank = kBlankLineCmd;
  for (int y = 0; y < nLineCount; ++y) {
    if (y >= bitmap.nHeight) {
      pSink->Append(&blank, 1);
      continue;
    }
    cmd[0] = kRasterLineCmd;
    cmd[1] = static_cast<uint8_t>(line_bytes & 0xFF);
    cmd[2] = static_cast<uint8_t>(line_bytes >> 8);
    uint8_t* data = cmd + 3;
    std::memset(data, 0, static_cast<size_t>(line_bytes));
    const uint8_t* row = bitmap.pBits + static_cast<size_t>(y) * static_cast<size_t>(bitmap.nRowBytes);
    PlaceDots(row, dots, media.nLineOffset, data, line_bytes);
    if (IsBlankLine(data, line_bytes)) {
      pSink->Append(&blank, 1);
      continue;
    }
    int length = 3 + line_bytes;
    if (bCompress) CompressLine(cmd, &length);
    pSink->Append(cmd, static_cast<size_t>(length));
  }
}

}  // namespace labelfilter
