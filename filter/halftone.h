// Halftoning of one row of darkness values into one row of the page bitmap:
// binary threshold, ordered dither or error diffusion. Every method mirrors
// the row: input pixel j of a row of width w sets dot w - 1 - j.
#pragma once

#include <cstdint>
#include <vector>

namespace labelfilter {

enum HalftoneMethod : int {
  HALFTONE_DITHER = 2,
  HALFTONE_ERROR_DIFFUSION = 3,
  HALFTONE_BINARY = 4,
};

// The two error rows of error diffusion, holding sixteen times the error.
// They are sized to the row width when a sheet's line 0 is processed.
struct DiffusionState {
  std::vector<int64_t> current;
  std::vector<int64_t> next;
};

void ThresholdRow(const uint8_t* pRow, uint8_t* pBits, int nLine, int nWidth);
void DitherRow(const uint8_t* pRow, uint8_t* pBits, int nLine, int nWidth);
void DiffuseRow(const uint8_t* pRow, uint8_t* pBits, int nLine, int nWidth, DiffusionState* pState);
// Two consecutive rows (lines nLine and nLine + 1) at once: the same dots and
// the same state as two calls of DiffuseRow, in less time.
void DiffuseRowPair(const uint8_t* pRow0, uint8_t* pBits0, const uint8_t* pRow1, uint8_t* pBits1, int nLine,
                    int nWidth, DiffusionState* pState);

// Chooses the method by code: 2 dither, 4 threshold, anything else error
// diffusion. Dots are only set; the bitmap row must be cleared beforehand.
void HalftoneRow(const uint8_t* pRow, uint8_t* pBits, int nLine, int nWidth, int nMethod, DiffusionState* pState);

}  // namespace labelfilter
