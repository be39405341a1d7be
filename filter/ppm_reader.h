// Reading raw PPM ("P6") page images: the header of each page and its pixels
// as darkness values (0 white .. 255 black).
#pragma once

#include <cstddef>
#include <cstdint>

#include "filter/input_stream.h"

namespace labelfilter {

inline constexpr int kPpmTokenMax = 70;  // characters a header token may hold

// Reads one page header and leaves the stream at the first pixel byte.
// Gives 0 for a header, 1 when no further page follows (end of input before
// the header, or a magic other than "P6" after the first page), -1 for a
// malformed header (or a magic other than "P6" on the first page).
[[nodiscard]] int ReadPpmHeader(InputStream* in, int page_index);

// Reads `pixels` RGB pixels and stores one darkness value per pixel. Gives
// the number converted: pixels when all arrived, fewer when the input ended.
// The values of the pixels that did arrive are stored either way.
size_t ReadGrayPixelsPartial(InputStream* in, uint8_t* dest, size_t pixels);

// Reads `pixels` pixels as darkness values. Gives pixels, or -1 when the
// input ends or fails before all of them arrived.
[[nodiscard]] long ReadGrayPixels(InputStream* in, uint8_t* dest, size_t pixels);

// Darkness of one pixel from its three samples in stream order.
uint8_t DarknessOf(uint8_t s0, uint8_t s1, uint8_t s2);

}  // namespace labelfilter
