// --image for JPEG files: libjpeg's decoder, its errors turned into a
// result, the picture scaled down while decoding when it is far larger
// than a label needs.
#pragma once

#include <string>

#include "imaging/page_placement.h"
#include "labelprint/picture_input.h"

namespace labelprint {

// The JPEG's darkness (0 white .. 255 black), colour turned to grey by
// libjpeg. `detail` gets libjpeg's own words when it cannot be read.
PictureRead ReadJpeg(const std::string& path, labelimaging::GrayImage* picture, std::string* detail);

}  // namespace labelprint
