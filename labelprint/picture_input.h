// --image: a PNG or a JPEG read into darkness values for one of the
// label's pictures; the format is told by the file's first bytes.
#pragma once

#include <cstddef>
#include <string>

#include "imaging/page_placement.h"

namespace labelprint {

enum class PictureRead { kOk, kUnreadable, kNotPicture, kTooLarge };

// More pixels than this are no label picture: refused from the file's
// header, before they are allocated (a 20000 x 20000 PNG compresses into
// a few hundred KB). The printer application takes the same number.
inline constexpr size_t kPictureMaxPixels = size_t{16} << 20;

// The picture's darkness (0 white .. 255 black), transparent parts white.
// `detail` says why it could not be read.
PictureRead ReadPicture(const std::string& path, labelimaging::GrayImage* picture, std::string* detail);

}  // namespace labelprint
