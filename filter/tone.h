// Tone curves: the brightness and contrast tables of a job and their
// application to a row of darkness values.
#pragma once

#include <cstdint>

namespace labelfilter {

enum ToneKind : int { TONE_BRIGHTNESS = 0, TONE_CONTRAST = 1 };

struct ToneTables {
  uint8_t byBrightness[256];
  uint8_t byContrast[256];
};

// Fills the table of `kind` for the parameter (-50..50 in practice).
void BuildToneTable(ToneKind kind, int16_t nParam, ToneTables* pTables);

// Adjusts the row in place: brightness leaves pure white and pure black
// alone, contrast then applies to every value. A parameter of 0 skips its
// table.
void ApplyTone(uint8_t* pRow, int nLength, int16_t nBrightness, int16_t nContrast, const ToneTables& tables);

}  // namespace labelfilter
