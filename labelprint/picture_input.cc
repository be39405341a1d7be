// libpng's simplified reader: any PNG comes out as 8-bit grey composed on
// white, so colour, palettes and transparency need no code of their own.
#include "labelprint/picture_input.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace labelprint {

PictureRead ReadPicture(const std::string& path, labelimaging::GrayImage* picture, std::string* detail) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *detail = image.message;
    png_image_free(&image);
    return std::strstr(detail->c_str(), "open") != nullptr ? PictureRead::kUnreadable : PictureRead::kNotPng;
  }
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, grey.data(), 0, nullptr)) {
    *detail = image.message;
    png_image_free(&image);
    return PictureRead::kNotPng;
  }
  picture->width = static_cast<int>(image.width);
  picture->height = static_cast<int>(image.height);
  picture->pixels.resize(grey.size());
  for (size_t i = 0; i < grey.size(); ++i) picture->pixels[i] = static_cast<uint8_t>(255 - grey[i]);
  return PictureRead::kOk;
}

}  // namespace labelprint
