// Reading a PNG document into pixels with libpng's checked (simplified)
// reader, apart from PAPPL: the printer application's PNG filter prints what
// this gives, and the fuzz harness drives it without a server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace printerapp {

// Larger images are no label: refused before their pixels are allocated.
inline constexpr uint32_t kPngMaxSide = 20000;
// Nor are images of more pixels, whatever their sides: the longest label at
// 360 dpi is under 5 M pixels, and 16 M pixels of RGB are 48 MB to hold.
// A PNG of 20000 x 20000 pixels compresses into 430 KB and would take
// 1.2 GB. The server gives PAPPL's JPEG filter the same limit.
inline constexpr size_t kImageMaxPixels = size_t{16} << 20;

enum class PngStatus {
  kOk,
  kUnreadable,  // not a PNG, or its header cannot be read
  kTooLarge,    // a side is 0 or over the limit, or the pixels are too many
  kNoMemory,
  kDamaged,     // the header was fine, the image data is not
};

// What the pixels are to be: as the image has them (grey, or RGB for a
// colour image), or grey in any case (libpng's own colour to grey).
enum class PngPixels { kAsStored, kGrey };

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

struct PngImage {
  PngStatus status = PngStatus::kUnreadable;
  std::string message;  // for the job when status is not kOk
  uint32_t width = 0, height = 0;
  int channels = 0;  // 1 grey, 3 RGB
  // Rows of width * channels bytes, `size` in all; allocated with malloc,
  // whose failure is reported (kNoMemory) rather than fatal.
  std::unique_ptr<uint8_t, FreeDeleter> pixels;
  size_t size = 0;
};

// Reads the PNG at `path`, or `size` bytes at `data`; a colour image as
// RGB unless grey is asked for, any other as grey; an alpha channel is
// composed onto white.
// `max_side` is the limit of each side.
PngImage ReadPngFile(const char* path, PngPixels pixels = PngPixels::kAsStored, uint32_t max_side = kPngMaxSide);
PngImage ReadPngBuffer(const void* data, size_t size, PngPixels pixels = PngPixels::kAsStored,
                       uint32_t max_side = kPngMaxSide);

}  // namespace printerapp
