// Reading raw PPM ("P6") page images: the header of each page and its pixels
// as darkness values (0 white .. 255 black).
#pragma once

#include <cstddef>
#include <cstdint>

#include "filter/input_stream.h"

namespace labelfilter {

inline constexpr int kPpmTokenMax = 70;  // characters a header token may hold

// What a page header read gave: a page (the stream is at its first pixel
// byte); no further page (end of input before the header, or a magic other
// than "P6" after the first page); a malformed header (or a magic other than
// "P6" on the first page).
enum class PpmHeader { kPage, kNoMorePages, kMalformed };

[[nodiscard]] PpmHeader ReadPpmHeader(InputStream* in, int page_index);

// Reads `pixels` RGB pixels and stores one darkness value per pixel. Gives
// the number converted: pixels when all arrived, fewer when the input ended.
// The values of the pixels that did arrive are stored either way.
size_t ReadGrayPixelsPartial(InputStream* in, uint8_t* dest, size_t pixels);

// Reads `pixels` pixels as darkness values. Gives pixels, or -1 when the
// input ends or fails before all of them arrived.
[[nodiscard]] long ReadGrayPixels(InputStream* in, uint8_t* dest, size_t pixels);

}  // namespace labelfilter
