// PNG through libpng's simplified reader and papplJobFilterImage.
#include "printerapp/png_filter.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "printerapp/raster_job.h"

namespace printerapp {
namespace {

// Larger images are no label: refused before their pixels are allocated.
constexpr png_uint_32 kMaxSide = 20000;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

void Fail(pappl_job_t* job, const char* message) {
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message);
  papplJobSetMessage(job, "%s", message);
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
}

}  // namespace

bool PrintPng(pappl_job_t* job, pappl_device_t* device, void*) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  char message[256];
  const char* filename = papplJobGetFilename(job);
  if (filename == nullptr) {
    Fail(job, "The job has no document.");
    return false;
  }
  if (!png_image_begin_read_from_file(&image, filename)) {
    std::snprintf(message, sizeof message, "The PNG document cannot be read: %s.", image.message);
    Fail(job, message);
    return false;
  }
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    std::snprintf(message, sizeof message, "The PNG image of %u x %u pixels is no label (at most %u x %u).",
                  image.width, image.height, kMaxSide, kMaxSide);
    png_image_free(&image);
    Fail(job, message);
    return false;
  }
  const bool color = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  image.format = color ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  const int depth = color ? 3 : 1;
  const size_t size = PNG_IMAGE_SIZE(image);
  std::unique_ptr<unsigned char, FreeDeleter> pixels(static_cast<unsigned char*>(std::malloc(size)));
  if (!pixels) {
    png_image_free(&image);
    Fail(job, "The PNG image does not fit in memory.");
    return false;
  }
  if (!png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr)) {
    std::snprintf(message, sizeof message, "The PNG document is damaged: %s.", image.message);
    png_image_free(&image);
    Fail(job, message);
    return false;
  }
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "PNG image of %ux%u pixels, %d channel(s).", image.width, image.height, depth);
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, color);
  if (options == nullptr) return false;
  options->orientation_requested = RequestedOrientation(job);
  const bool printed = papplJobFilterImage(job, device, options, pixels.get(), static_cast<int>(image.width),
                                           static_cast<int>(image.height), depth, 0, false);
  papplJobDeletePrintOptions(options);
  return printed;
}

}  // namespace printerapp
