// The halftoning kernels behind the Halftoner classes: one row of darkness
// values into one mirrored row of the sheet's bitmap (input pixel j of a row
// of width w sets dot w - 1 - j). Dots are only set; the bitmap row must be
// cleared beforehand.
#pragma once

#include <cstdint>
#include <vector>

namespace labelimaging {

// The two error rows of error diffusion, holding sixteen times the error.
// They are sized to the row width when a sheet's line 0 is processed.
struct DiffusionState {
  std::vector<int64_t> current;
  std::vector<int64_t> next;
};

// A dot where the value is at least 128.
void ThresholdRow(const uint8_t* row, uint8_t* bits, int width);
// A dot where the value is at least the 4x4 matrix's threshold at the pixel.
void DitherRow(const uint8_t* row, uint8_t* bits, int line, int width);
// Floyd-Steinberg error diffusion.
void DiffuseRow(const uint8_t* row, uint8_t* bits, int line, int width, DiffusionState* state);
// Two consecutive rows (lines `line` and `line` + 1) at once: the same dots
// and the same state as two calls of DiffuseRow, in less time.
void DiffuseRowPair(const uint8_t* row0, uint8_t* bits0, const uint8_t* row1, uint8_t* bits1, int line, int width,
                    DiffusionState* state);

}  // namespace labelimaging
