// Pictures of decoded sheets: a PNG of the tape as it leaves the printer and
// a plain PBM of the raster for tests. Both are built in memory.
//
// The PNG runs along the tape: line 1 is the leftmost column, dot 0 of every
// line the top row, each dot a square of `scale` pixels. Dots are black on
// the tape colour, the head's dots outside the printable area are grey, and
// set dots there (which the printer would not put on the tape) dark red.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/stream_decoder.h"

namespace labelimaging {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kTapeColour{255, 255, 255};
inline constexpr Rgb kDotColour{0, 0, 0};
inline constexpr Rgb kOutsideAreaColour{176, 176, 176};
inline constexpr Rgb kOutsideDotColour{160, 0, 0};

inline constexpr int kDefaultScale = 4;
inline constexpr int kMaxScale = 16;
// Many PNG readers refuse wider images.
inline constexpr uint32_t kMaxPictureWidth = 1000000;

struct PictureOptions {
  int scale = kDefaultScale;  // pixels per dot, 1 to kMaxScale
};

enum class PictureError {
  kNone,
  kNoLines,   // a sheet without lines has no picture
  kBadScale,
  kTooWide,
  kEncoder,   // libpng failed
};

[[nodiscard]] PictureError EncodePng(const labelimaging::Sheet& sheet, const PictureOptions& options, std::string* png);

// "P1" plain PBM: one row per raster line, 128 columns, dot 0 at the left,
// 1 for a set dot. Needs at least one line.
[[nodiscard]] PictureError EncodePlainPbm(const labelimaging::Sheet& sheet, std::string* pbm);

const char* PictureErrorText(PictureError error);

}  // namespace labelimaging
