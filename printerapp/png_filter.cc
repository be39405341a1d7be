// PNG documents: read by png_reader, printed with papplJobFilterImage.
#include "printerapp/png_filter.h"

#include "printerapp/png_reader.h"
#include "printerapp/raster_job.h"

namespace printerapp {
namespace {

void Fail(pappl_job_t* job, const char* message) {
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message);
  papplJobSetMessage(job, "%s", message);
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
}

}  // namespace

bool PrintPng(pappl_job_t* job, pappl_device_t* device, void*) {
  const char* filename = papplJobGetFilename(job);
  if (filename == nullptr) {
    Fail(job, "The job has no document.");
    return false;
  }
  const PngImage image = ReadPngFile(filename);
  if (image.status != PngStatus::kOk) {
    Fail(job, image.message.c_str());
    return false;
  }
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "PNG image of %ux%u pixels, %d channel(s).", image.width, image.height,
              image.channels);
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, image.channels == 3);
  if (options == nullptr) return false;
  options->orientation_requested = RequestedOrientation(job);
  const bool printed = papplJobFilterImage(job, device, options, image.pixels.get(), static_cast<int>(image.width),
                                           static_cast<int>(image.height), image.channels, 0, false);
  papplJobDeletePrintOptions(options);
  return printed;
}

}  // namespace printerapp
