// The picture's format by its signature, PNG read by libpng's simplified
// reader (any PNG comes out as 8-bit grey composed on white, so colour,
// palettes and transparency need no code of their own), JPEG by
// labelprint/jpeg_input.h.
#include "labelprint/picture_input.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "labelprint/jpeg_input.h"

namespace labelprint {
namespace {

// Chosen from the file's content, never its extension; kOther is an answer, not a read error.
enum class Format { kPng, kJpeg, kOther };

// The first bytes of the file; false with `detail` when it cannot be read.
bool Signature(const std::string& path, Format* format, std::string* detail) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *detail = std::strerror(errno);
    return false;
  }
  unsigned char head[8] = {};
  // A file shorter than 8 bytes is no error; `got` tells how much of `head` may be compared.
  const size_t got = std::fread(head, 1, sizeof head, file);
  const bool failed = std::ferror(file) != 0;
  // fclose may overwrite errno, so the read's error is saved first.
  const int saved = errno;
  // fclose stands first in the condition so that the file is closed even when the read failed.
  if (std::fclose(file) != 0 || failed) {
    *detail = std::strerror(failed ? saved : errno);
    return false;
  }
  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (got == sizeof head && std::memcmp(head, kPng, sizeof kPng) == 0) *format = Format::kPng;
  else if (got >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff) *format = Format::kJpeg;
  else *format = Format::kOther;
  return true;
}

// libpng works in two steps: the first reads the header, so the size can be refused before the
// pixels are allocated, and the second decodes. `picture` is changed only after both succeed.
PictureRead ReadPng(const std::string& path, labelimaging::GrayImage* picture, std::string* detail) {
  png_image image;
  // libpng requires the structure zeroed, apart from its version, before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *detail = image.message;
    png_image_free(&image);
    return PictureRead::kNotPicture;
  }
  // Widened first because both sides are 32-bit: 65536 x 65536 would wrap to 0 and pass. The limit
  // is 16777216, so 4096 x 4096 is just allowed.
  if (static_cast<size_t>(image.width) * image.height > kPictureMaxPixels) {
    *detail = "a picture of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
              " pixels is larger than a label takes";
    png_image_free(&image);
    return PictureRead::kTooLarge;
  }
  // Must be set before PNG_IMAGE_SIZE, which works out the bytes per pixel from it; here that is
  // one.
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  png_color white{255, 255, 255};
  // The row stride of 0 means rows packed without gaps. After a success libpng has released its
  // own state, so no png_image_free follows.
  if (!png_image_finish_read(&image, &white, grey.data(), 0, nullptr)) {
    *detail = image.message;
    png_image_free(&image);
    return PictureRead::kNotPicture;
  }
  picture->width = static_cast<int>(image.width);
  picture->height = static_cast<int>(image.height);
  picture->pixels.resize(grey.size());
  // Grey counts light and the label counts darkness, so white 255 becomes 0 and black 0 becomes
  // 255.
  for (size_t i = 0; i < grey.size(); ++i) picture->pixels[i] = static_cast<uint8_t>(255 - grey[i]);
  return PictureRead::kOk;
}

}  // namespace

// A file that cannot be opened or read is kUnreadable; one that reads but has neither signature is
// kNotPicture.
PictureRead ReadPicture(const std::string& path, labelimaging::GrayImage* picture, std::string* detail) {
  Format format = Format::kOther;
  if (!Signature(path, &format, detail)) return PictureRead::kUnreadable;
  switch (format) {
    case Format::kPng: return ReadPng(path, picture, detail);
    case Format::kJpeg: return ReadJpeg(path, picture, detail);
    case Format::kOther: break;
  }
  *detail = "neither a PNG nor a JPEG picture";
  return PictureRead::kNotPicture;
}

}  // namespace labelprint
