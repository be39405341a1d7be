// PNG through libpng's simplified reader.
#include "printerapp/png_reader.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

namespace printerapp {
namespace {

// Takes the image whose header `begun` read (false when that failed) to
// its pixels. Frees what libpng holds in every case.
PngImage Finish(png_image* image, bool begun, PngPixels pixels, uint32_t max_side) {
  PngImage result;
  char message[256];
  if (!begun) {
    std::snprintf(message, sizeof message, "The PNG document cannot be read: %s.", image->message);
    result.status = PngStatus::kUnreadable;
    result.message = message;
    png_image_free(image);
    return result;
  }
  // Widened before multiplying: with a larger `max_side`, 65536 x 65536 would wrap to 0 in 32 bits
  // and pass the limit below.
  const size_t count = static_cast<size_t>(image->width) * image->height;
  // The product is tested as well as the sides: 4097 x 4096 has both sides under 20000 but is 4096
  // pixels over the limit, while 4096 x 4096 just fits.
  if (image->width == 0 || image->height == 0 || image->width > max_side || image->height > max_side ||
      count > kImageMaxPixels) {
    std::snprintf(message, sizeof message,
                  "The PNG image of %u x %u pixels is no label (at most %u x %u, %zu pixels in all).", image->width,
                  image->height, max_side, max_side, kImageMaxPixels);
    result.status = PngStatus::kTooLarge;
    result.message = message;
    png_image_free(image);
    return result;
  }
  const bool color = pixels == PngPixels::kAsStored && (image->format & PNG_FORMAT_FLAG_COLOR) != 0;
  // Set before PNG_IMAGE_SIZE, which works from this format. Neither choice has an alpha channel,
  // so libpng has to compose any alpha away.
  image->format = color ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  result.width = image->width;
  result.height = image->height;
  result.channels = color ? 3 : 1;
  // Rows are packed without padding: 3 x 2 pixels of RGB give 2 rows of 9 bytes, 18 in all.
  result.size = PNG_IMAGE_SIZE(*image);
  result.pixels.reset(static_cast<uint8_t*>(std::malloc(result.size)));
  if (!result.pixels) {
    png_image_free(image);
    result.status = PngStatus::kNoMemory;
    result.message = "The PNG image does not fit in memory.";
    return result;
  }
  // Transparent pixels are white tape. Without a background libpng composes
  // them onto whatever the buffer holds, which is not yet initialised.
  const png_color white{255, 255, 255};
  // Stride 0 means packed rows, matching `size`. On success libpng frees its own state, so the
  // path to kOk has no png_image_free.
  if (!png_image_finish_read(image, &white, result.pixels.get(), 0, nullptr)) {
    std::snprintf(message, sizeof message, "The PNG document is damaged: %s.", image->message);
    png_image_free(image);
    // Width, height and a partly filled buffer stay in the result here, so callers must go by the
    // status, not by `pixels`.
    result.status = PngStatus::kDamaged;
    result.message = message;
    return result;
  }
  result.status = PngStatus::kOk;
  return result;
}

}  // namespace

PngImage ReadPngFile(const char* path, PngPixels pixels, uint32_t max_side) {
  png_image image{};
  // libpng refuses an image whose version is not set before the read begins.
  image.version = PNG_IMAGE_VERSION;
  const bool begun = png_image_begin_read_from_file(&image, path) != 0;
  return Finish(&image, begun, pixels, max_side);
}

PngImage ReadPngBuffer(const void* data, size_t size, PngPixels pixels, uint32_t max_side) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // libpng keeps the pointer rather than a copy, so `data` must stay valid until Finish returns.
  const bool begun = png_image_begin_read_from_memory(&image, data, size) != 0;
  return Finish(&image, begun, pixels, max_side);
}

}  // namespace printerapp
