// libjpeg's decoder behind a function that cannot abort the process.
#include "printerapp/jpeg_reader.h"

// clang-format off
#include <cerrno>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstring>

namespace printerapp {
namespace {

// libjpeg's error manager with a place to jump back to.
struct ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
  auto* jump = reinterpret_cast<ErrorJump*>(info->err);
  (*info->err->format_message)(info, jump->message);
  std::longjmp(jump->back, 1);
}

// Decodes into `result` (its pixels owned by it); only plain data lives
// across the jump, so that libjpeg's long jump skips no destructor.
void Decode(std::FILE* file, PngPixels pixels, uint32_t max_side, PngImage* result) {
  jpeg_decompress_struct info;
  ErrorJump jump;
  info.err = jpeg_std_error(&jump.manager);
  jump.manager.error_exit = OnError;
  if (setjmp(jump.back) != 0) {
    jpeg_destroy_decompress(&info);
    result->status = result->pixels ? PngStatus::kDamaged : PngStatus::kUnreadable;
    result->message = std::string("The JPEG document cannot be read: ") + jump.message + ".";
    return;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  const bool color = pixels == PngPixels::kAsStored && info.num_components > 1;
  info.out_color_space = color ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_calc_output_dimensions(&info);
  // The size is checked before a pixel is held: a small file may name a
  // huge image.
  if (info.output_width == 0 || info.output_height == 0 || info.output_width > max_side ||
      info.output_height > max_side ||
      static_cast<size_t>(info.output_width) * info.output_height > kImageMaxPixels) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "The JPEG image of %u x %u pixels is no label (at most %u x %u, %zu pixels in all).",
                  info.output_width, info.output_height, max_side, max_side, kImageMaxPixels);
    result->status = PngStatus::kTooLarge;
    result->message = text;
    jpeg_destroy_decompress(&info);
    return;
  }
  result->width = info.output_width;
  result->height = info.output_height;
  result->channels = color ? 3 : 1;
  result->size = static_cast<size_t>(result->width) * result->height * static_cast<size_t>(result->channels);
  result->pixels.reset(static_cast<uint8_t*>(std::malloc(result->size)));
  if (!result->pixels) {
    result->status = PngStatus::kNoMemory;
    result->message = "The JPEG image does not fit in memory.";
    jpeg_destroy_decompress(&info);
    return;
  }
  jpeg_start_decompress(&info);
  const size_t row_bytes = static_cast<size_t>(result->width) * static_cast<size_t>(result->channels);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = result->pixels.get() + static_cast<size_t>(info.output_scanline) * row_bytes;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  result->status = PngStatus::kOk;
}

}  // namespace

PngImage ReadJpegFile(const char* path, PngPixels pixels, uint32_t max_side) {
  PngImage result;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    result.message = std::string("The JPEG document cannot be opened: ") + std::strerror(errno) + ".";
    return result;
  }
  Decode(file, pixels, max_side, &result);
  if (std::fclose(file) != 0 && result.status == PngStatus::kOk) {
    result.status = PngStatus::kUnreadable;
    result.message = "The JPEG document cannot be read to its end.";
  }
  return result;
}

}  // namespace printerapp
