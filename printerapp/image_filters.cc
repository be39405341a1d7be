// PNG and JPEG documents on labels.
#include "printerapp/image_filters.h"

#include <memory>
#include <optional>
#include <string>

#include "imaging/model_table.h"
#include "imaging/page_resample.h"
#include "imaging/page_units.h"
#include "printerapp/document_filters.h"
#include "printerapp/driver_data.h"
#include "printerapp/image_resolution.h"
#include "printerapp/jpeg_reader.h"
#include "printerapp/media_names.h"
#include "printerapp/page_placer.h"
#include "printerapp/png_reader.h"
#include "printerapp/raster_job.h"

namespace printerapp {
namespace {

using labelimaging::GrayImage;

void FailImage(pappl_job_t* job, const char* message) {
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message);
  papplJobSetMessage(job, "%s", message);
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
}

// Whether a page of these 180 dpi pixels is within the longest label: an
// image that names a resolution at which it is larger than any label (a
// photo at 72 dpi) is left to print-scaling instead.
bool WithinLongestLabel(int width, int height) {
  const double longest = labelimaging::kCustomLengthMm.max;
  return labelimaging::PixelsToMm(width) <= longest && labelimaging::PixelsToMm(height) <= longest;
}

// A grey page of 180 dpi pixels placed by the placement rule, its copies
// one after the other as PAPPL's image filter prints them.
bool PrintPlacedImage(pappl_job_t* job, pappl_device_t* device, const GrayImage& page) {
  papplJobSetImpressions(job, 1);
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  if (options == nullptr) return false;
  const int copies = options->copies < 1 ? 1 : options->copies;
  std::unique_ptr<LabelJob> label_job = LabelJob::Start(job, options, device);
  if (!label_job) {
    papplJobDeletePrintOptions(options);
    return false;
  }
  PagePlacer placer = PagePlacer::ForJob(job, label_job.get(), options);
  papplJobDeletePrintOptions(options);
  for (int copy = 0; copy < copies && !papplJobIsCanceled(job); ++copy) {
    if (!placer.PrintImage(page)) return false;
  }
  return label_job->EndJob();
}

// PAPPL's image filter fits the image within the size's margins, and
// PAPPL gives every size the loaded tape's margins: the job's size prints
// on a tape of its own width, with that tape's margins.
void UseTapeMargins(pappl_job_t* job, pappl_pr_options_t* options) {
  pappl_pr_driver_data_t driver{};
  papplPrinterGetDriverData(papplJobGetPrinter(job), &driver);
  const PrinterModel* model = PrinterModelOf(driver);
  if (model == nullptr) return;
  const pappl_media_col_t& ready = driver.media_ready[0];
  const bool tube = TubeLoaded(*model->entry, ready.size_name, ready.size_width, ready.type);
  const std::optional<std::string> item =
      ItemOfMedia(*model->entry, options->media.size_name, options->media.size_width, tube);
  const std::optional<MediaSize> size = item ? MediaSizeOf(*item) : std::nullopt;
  if (size) options->media.left_margin = options->media.right_margin = size->margin;
}

// The image on the job's size through PAPPL's image filter.
bool PrintOnJobSize(pappl_job_t* job, pappl_device_t* device, const PngImage& image) {
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, image.channels == 3);
  if (options == nullptr) return false;
  options->orientation_requested = RequestedOrientation(job);
  UseTapeMargins(job, options);
  if (options->printer_resolution[0] != kDotsPerInch || options->printer_resolution[1] != kDotsPerInch) {
    // PAPPL picks the resolution from print-quality; the image is drawn at
    // 180 dpi, the pixels the sheet takes, whatever mode it prints in.
    options->printer_resolution[0] = options->printer_resolution[1] = kDotsPerInch;
    const cups_page_header2_t kept = options->header;
    if (!cupsRasterInitPWGHeader(&options->header, pwgMediaForPWG(options->media.size_name), "sgray_8", kDotsPerInch,
                                 kDotsPerInch, "one-sided", nullptr)) {
      options->header = kept;
    }
  }
  const bool printed = papplJobFilterImage(job, device, options, image.pixels.get(), static_cast<int>(image.width),
                                           static_cast<int>(image.height), image.channels, 0, false);
  papplJobDeletePrintOptions(options);
  return printed;
}

GrayImage GreyPage(const PngImage& image) {
  GrayImage page;
  page.width = static_cast<int>(image.width);
  page.height = static_cast<int>(image.height);
  page.pixels.assign(image.pixels.get(), image.pixels.get() + image.size);
  return page;
}

using Reader = PngImage (*)(const char*, PngPixels, uint32_t);

// Prints the image at `filename` the way its resolution and the job's
// size say (see image_filters.h).
bool PrintImage(pappl_job_t* job, pappl_device_t* device, const char* kind, Reader read,
                ImageResolution (*resolution_of)(std::string_view)) {
  const char* filename = papplJobGetFilename(job);
  if (filename == nullptr) {
    FailImage(job, "The job has no document.");
    return false;
  }
  const ImageResolution resolution = resolution_of(ReadImageHead(filename));
  const bool own_length = !JobNamesSize(job);
  const bool grey = own_length || resolution.known();
  const PngImage image = read(filename, grey ? PngPixels::kGrey : PngPixels::kAsStored, kPngMaxSide);
  if (image.status != PngStatus::kOk) {
    FailImage(job, image.message.c_str());
    return false;
  }
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "%s image of %ux%u pixels, %d channel(s), %s.", kind, image.width,
              image.height, image.channels, resolution.known() ? "its resolution named" : "no resolution named");
  if (resolution.known()) {
    const int width = labelimaging::PixelsAt180(static_cast<int>(image.width), resolution.x_dpi);
    const int height = labelimaging::PixelsAt180(static_cast<int>(image.height), resolution.y_dpi);
    if (WithinLongestLabel(width, height)) {
      papplLogJob(job, PAPPL_LOGLEVEL_INFO, "The image is %.1f x %.1f mm at %d x %d dpi.",
                  labelimaging::PixelsToMm(width), labelimaging::PixelsToMm(height), resolution.x_dpi,
                  resolution.y_dpi);
      GrayImage page = GreyPage(image);
      labelimaging::ResampleTo180(resolution.x_dpi, resolution.y_dpi, &page);
      return PrintPlacedImage(job, device, page);
    }
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "At %d x %d dpi the image is larger than any label: print-scaling places it.",
                resolution.x_dpi, resolution.y_dpi);
  }
  if (own_length) return PrintPlacedImage(job, device, GreyPage(image));
  return PrintOnJobSize(job, device, image);
}

}  // namespace

void AddImageFilters(pappl_system_t* system) {
  // PAPPL 1.3.1 looks for a filter to the driver's format before its own
  // ones to PWG raster: these take the place of PAPPL's.
  papplSystemAddMIMEFilter(system, "image/png", kPrinterFormat, PrintPng, nullptr);
  papplSystemAddMIMEFilter(system, "image/jpeg", kPrinterFormat, PrintJpeg, nullptr);
}

bool PrintPng(pappl_job_t* job, pappl_device_t* device, void*) {
  return PrintImage(job, device, "PNG", ReadPngFile, PngResolution);
}

bool PrintJpeg(pappl_job_t* job, pappl_device_t* device, void*) {
  return PrintImage(job, device, "JPEG", ReadJpegFile, JpegResolution);
}

}  // namespace printerapp
