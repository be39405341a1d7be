// --image: a PNG read into darkness values for the label's picture.
#pragma once

#include <string>

#include "imaging/page_placement.h"

namespace labelprint {

enum class PictureRead { kOk, kUnreadable, kNotPng };

// The picture's darkness (0 white .. 255 black), transparent parts white.
// `detail` says why it could not be read.
PictureRead ReadPicture(const std::string& path, labelimaging::GrayImage* picture, std::string* detail);

}  // namespace labelprint
