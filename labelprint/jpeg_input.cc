// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to the setjmp in Decode. Between the two there are
// only libjpeg's C frames and Decode's own plain locals, so the jump skips
// no destructor; the pixels live in the caller.
#include "labelprint/jpeg_input.h"

#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace labelprint {
namespace {

// Decoded down to no fewer rows than this: the tallest tape prints 128
// dots, and a picture at least twice that keeps its detail when scaled.
constexpr unsigned kEnoughRows = 512;

struct ErrorManager {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (a corrupt but readable file) are not printed on stderr.
void Quiet(j_common_ptr, int) {}

// The largest power-of-two reduction that still leaves kEnoughRows rows.
unsigned ScaleDenominator(unsigned height) {
  unsigned denominator = 1;
  while (denominator < 8 && height / (denominator * 2) >= kEnoughRows) denominator *= 2;
  return denominator;
}

PictureRead Decode(std::FILE* file, std::vector<uint8_t>* grey, int* width, int* height, std::string* detail) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = ErrorExit;
  errors.manager.emit_message = Quiet;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    *detail = errors.message;
    return PictureRead::kNotPicture;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_GRAYSCALE;
  info.scale_num = 1;
  info.scale_denom = ScaleDenominator(info.image_height);
  jpeg_calc_output_dimensions(&info);
  if (static_cast<size_t>(info.output_width) * info.output_height > kPictureMaxPixels) {
    *detail = "a picture of " + std::to_string(info.image_width) + " x " + std::to_string(info.image_height) +
              " pixels is larger than a label takes";
    jpeg_destroy_decompress(&info);
    return PictureRead::kTooLarge;
  }
  grey->resize(static_cast<size_t>(info.output_width) * info.output_height);
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = grey->data() + static_cast<size_t>(info.output_scanline) * info.output_width;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  *width = static_cast<int>(info.output_width);
  *height = static_cast<int>(info.output_height);
  jpeg_destroy_decompress(&info);
  return PictureRead::kOk;
}

}  // namespace

PictureRead ReadJpeg(const std::string& path, labelimaging::GrayImage* picture, std::string* detail) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *detail = std::strerror(errno);
    return PictureRead::kUnreadable;
  }
  std::vector<uint8_t> grey;
  int width = 0, height = 0;
  const PictureRead read = Decode(file, &grey, &width, &height, detail);
  if (std::fclose(file) != 0 && read == PictureRead::kOk) {
    *detail = std::strerror(errno);
    return PictureRead::kUnreadable;
  }
  if (read != PictureRead::kOk) return read;
  picture->width = width;
  picture->height = height;
  picture->pixels.resize(grey.size());
  for (size_t i = 0; i < grey.size(); ++i) picture->pixels[i] = static_cast<uint8_t>(255 - grey[i]);
  return PictureRead::kOk;
}

}  // namespace labelprint
