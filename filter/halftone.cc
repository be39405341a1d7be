// Halftoning of one row into the page bitmap.
#include "filter/halftone.h"

#include <algorithm>

namespace labelfilter {
namespace {

constexpr uint8_t kDither[4][4] = {
    {8, 40, 136, 232},
    {104, 72, 168, 200},
    {152, 248, 24, 56},
    {184, 216, 120, 88},
};

// Mirrors the row: with nWidth 10, pixel 0 goes to position 9, which is mask 0x40 in byte 1.
inline void SetDot(uint8_t* pBits, int nWidth, int j) {
  const int p = nWidth - 1 - j;
  pBits[p >> 3] |= static_cast<uint8_t>(0x80u >> (p & 7));
}

}  // namespace

void ThresholdRow(const uint8_t* pRow, uint8_t* pBits, int, int nWidth) {
  for (int j = 0; j < nWidth; ++j) {
    if (pRow[j] >= 128) SetDot(pBits, nWidth, j);
  }
}

void DitherRow(const uint8_t* pRow, uint8_t* pBits, int nLine, int nWidth) {
  const uint8_t* thresholds = kDither[nLine & 3];
  for (int j = 0; j < nWidth; ++j) {
    if (pRow[j] >= thresholds[j & 3]) SetDot(pBits, nWidth, j);
  }
}

// Errors are stored as sixteenths and divided on use. In a first row of 100s, pixel 0 sets no dot
// and passes on 700; pixel 1 becomes 100 + 43 = 143, sets a dot and passes on an error of -112.
void DiffuseRow(const uint8_t* pRow, uint8_t* pBits, int nLine, int nWidth, DiffusionState* pState) {
  if (nWidth <= 0) return;
  // Index nWidth is touched by the last pixel's right-hand neighbours.
  const size_t size = static_cast<size_t>(nWidth) + 1;
  if (nLine == 0 || pState->current.size() < size || pState->next.size() < size) {
    pState->current.assign(size, 0);
    pState->next.assign(size, 0);
  }
  int64_t* cur = pState->current.data();
  int64_t* nxt = pState->next.data();
  for (int j = 0; j < nWidth; ++j) {
    const int64_t v = pRow[j] + cur[j] / 16;
    int64_t e;
    if (v > 255) {
      SetDot(pBits, nWidth, j);
      // Beyond either end of the range the excess is dropped, so errors cannot pile up.
      e = 0;
    } else if (v < 0) {
      e = 0;
    } else if (v > 128) {
      SetDot(pBits, nWidth, j);
      e = v - 255;
    } else {
      e = v;
    }
    cur[j + 1] += 7 * e;
    nxt[j] += 5 * e;
    if (j > 0) nxt[j - 1] += 3 * e;
    nxt[j + 1] += e;
  }
  // The errors gathered for the row below become the current ones, and the emptied buffer collects
  // for the row after.
  std::copy(nxt, nxt + size, cur);
  std::fill(nxt, nxt + size, 0);
}

void HalftoneRow(const uint8_t* pRow, uint8_t* pBits, int nLine, int nWidth, int nMethod, DiffusionState* pState) {
  switch (nMethod) {
    case HALFTONE_DITHER:
      DitherRow(pRow, pBits, nLine, nWidth);
      break;
    case HALFTONE_BINARY:
      ThresholdRow(pRow, pBits, nLine, nWidth);
      break;
    default:
      DiffuseRow(pRow, pBits, nLine, nWidth, pState);
      break;
  }
}

}  // namespace labelfilter
