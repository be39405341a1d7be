// The resolution an image names for itself: a PNG's pHYs chunk, a JPEG's
// JFIF density or its EXIF XResolution and YResolution. An image that
// names one prints at its own size in millimetres; one that names none
// (or only an aspect ratio) is left to print-scaling.
#pragma once

#include <string>
#include <string_view>

namespace printerapp {

struct ImageResolution {
  int x_dpi = 0, y_dpi = 0;  // 0: not named
  bool known() const { return x_dpi > 0 && y_dpi > 0; }
};

// From the PNG's bytes up to its image data.
ImageResolution PngResolution(std::string_view bytes);

// From the JPEG's bytes up to its scan: JFIF's density in dots per inch
// or centimetre, else EXIF's in the unit it names (inch when it names
// none).
ImageResolution JpegResolution(std::string_view bytes);

// The first bytes of a file that hold its resolution (up to 1 MiB); empty
// when it cannot be read.
std::string ReadImageHead(const char* path);

}  // namespace printerapp
