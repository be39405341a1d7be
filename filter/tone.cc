// Tone curves of a job.
#include "filter/tone.h"

namespace labelfilter {
namespace {

// Builds 256-entry lookup tables for brightness and contrast, and maps rows through them in place.
// A table must be built before ApplyTone runs with a nonzero parameter for it.
uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

void BuildToneTable(ToneKind kind, int16_t nParam, ToneTables* pTables) {
  const int a = nParam;
  if (kind == TONE_BRIGHTNESS) {
    const int shift = a * 255 / 128;
    for (int k = 0; k < 256; ++k) pTables->byBrightness[k] = Clamp(k + shift);
  } else {
    // Value 128 stays fixed: at a = 50, 200 becomes 200 + 72 * 50 / 100 = 236.
    for (int k = 0; k < 256; ++k) pTables->byContrast[k] = Clamp(k + (k - 128) * a / 100);
  }
}

void ApplyTone(uint8_t* pRow, int nLength, int16_t nBrightness, int16_t nContrast, const ToneTables& tables) {
  if (nBrightness != 0) {
    for (int i = 0; i < nLength; ++i) {
      uint8_t v = pRow[i];
      if (v != 0 && v != 255) pRow[i] = tables.byBrightness[v];
    }
  }
  if (nContrast != 0) {
    for (int i = 0; i < nLength; ++i) pRow[i] = tables.byContrast[pRow[i]];
  }
}

}  // namespace labelfilter
