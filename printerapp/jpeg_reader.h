// Reading a JPEG document into grey or RGB pixels with libjpeg, its errors
// returned rather than fatal, so that the printer application's image
// filter can place a JPEG that names its resolution like any page.
#pragma once

#include "printerapp/png_reader.h"

namespace printerapp {

// The JPEG at `path`, as PngImage holds pixels: grey, or RGB for a colour
// image unless grey is asked for; each side at most `max_side`.
PngImage ReadJpegFile(const char* path, PngPixels pixels = PngPixels::kAsStored, uint32_t max_side = kPngMaxSide);

}  // namespace printerapp
