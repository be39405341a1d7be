// The job record: every value the settings give a job, the page geometry
// and the working fields of band rendering.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "filter/halftone.h"
#include "filter/media.h"
#include "filter/tone.h"

namespace labelfilter {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// A buffer from malloc/calloc; the allocation may fail, so it is checked.
using HeapBytes = std::unique_ptr<uint8_t[], FreeDeleter>;

inline constexpr int kBandLines = 512;

struct PrintContext {
  const MediaInfo* pMedia = nullptr;
  double dMarginMm = 0;
  int16_t nCompress = 0;
  int16_t nMarginDots = 0;
  int16_t nAutoCut = 0;
  int16_t nMirror = 0;
  int16_t nNoCut = 0;
  int16_t nTrimTape = 0;
  int16_t nNoChain = 0;
  int16_t nResolution = 0;
  int16_t nHalftone = 0;
  int16_t nBrightness = 0;
  int16_t nContrast = 0;
  int16_t nWidth = 0;
  int16_t nHeight = 0;
  int16_t nBandCount = 0;
  int16_t nLastBandLines = 0;
  int16_t nBandIndex = 0;
  int16_t nBandTop = 0;
  HeapBytes pBandBuf;
  int16_t nRowStride = 0;
  int16_t nBandLines = 0;
  HeapBytes pBitmap;
  int16_t nBitmapWidth = 0;
  int16_t nBitmapHeight = 0;
  int16_t nBitmapRowBytes = 0;
  int16_t nBitmapRows = 0;
  int16_t nToneLength = 0;
  int16_t nLineCount = 0;

  ToneTables tone{};
  DiffusionState diffusion;
};

// Band geometry of a page of nHeight lines: bands of 512 lines, the last one
// holding the rest (512 when the height is a multiple of 512).
void SetBandGeometry(PrintContext* pCtx, int16_t nHeight);

}  // namespace labelfilter
