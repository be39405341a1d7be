// PNG documents: read by png_reader, printed at their own length when the
// job names no size, else through papplJobFilterImage on the job's size.
#include "printerapp/png_filter.h"

#include <cstdio>
#include <memory>

#include "cupsfilter/page_placement.h"
#include "printerapp/media_names.h"
#include "printerapp/page_label.h"
#include "printerapp/png_reader.h"
#include "printerapp/raster_job.h"

namespace printerapp {
namespace {

// Prints a PNG document in one of two ways, depending on whether the job names a media size.
// PrintPng reads the file once, as grey pixels when the image is to be its own label and as stored
// otherwise. The first case goes to PrintOwnLength, which places the page and feeds it to a
// LabelJob row by row; the second hands the pixels to PAPPL's image filter. A missing or
// unreadable document ends in Fail, which puts the same message in the log and on the job.
void Fail(pappl_job_t* job, const char* message) {
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message);
  papplJobSetMessage(job, "%s", message);
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
}

// The image is its label, at its own length: grey pixels at 180 dpi,
// placed by the placement rule.
bool PrintOwnLength(pappl_job_t* job, pappl_device_t* device, const PngImage& image) {
  cupsfilter::GrayImage page;
  page.width = static_cast<int>(image.width);
  page.height = static_cast<int>(image.height);
  page.pixels.assign(image.pixels.get(), image.pixels.get() + image.size);
  papplJobSetImpressions(job, 1);
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  if (options == nullptr) return false;
  cupsfilter::PlacementOptions asked;
  // Scaling values other than fit, fill and none, such as PAPPL's auto-fit, fall through to kAuto.
  asked.scaling = options->print_scaling == PAPPL_SCALING_FIT    ? cupsfilter::Scaling::kFit
                  : options->print_scaling == PAPPL_SCALING_FILL ? cupsfilter::Scaling::kFill
                  : options->print_scaling == PAPPL_SCALING_NONE ? cupsfilter::Scaling::kNone
                                                                 : cupsfilter::Scaling::kAuto;
  const int orientation = static_cast<int>(RequestedOrientation(job));
  // Only the IPP values 3 to 6 pass; another one, such as 7 for none, becomes 0.
  asked.orientation = orientation >= 3 && orientation <= 6 ? orientation : 0;
  // PAPPL's image filter prints an image's copies one after the other;
  // so does this one.
  const int copies = options->copies < 1 ? 1 : options->copies;
  std::unique_ptr<LabelJob> label_job = LabelJob::Start(job, options, device);
  // Scaling and copies were read above, so the options can go before the check below, and both
  // outcomes release them.
  papplJobDeletePrintOptions(options);
  if (!label_job) return false;
  const labelimaging::Tape& tape = *label_job->tape();
  const PageLabel own = LabelForPage(page.width, page.height, tape, asked);
  if (!own.label_sized) {
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "%s", PageLabelNote(1, page.width, page.height, own, tape).c_str());
  }
  // Takes the options that came back with the label, not `asked`, so that label and options belong
  // together.
  const cupsfilter::Placement placement = cupsfilter::PlacePage(page.width, page.height, own.label, own.options);
  cupsfilter::GrayImage placed;
  cupsfilter::RenderPlacement(page, placement, own.label, &placed);
  page.pixels.clear();
  // The page is rendered once and the same rows are sent for each copy. A cancel is noticed
  // between copies and still leads to EndJob.
  for (int copy = 0; copy < copies && !papplJobIsCanceled(job); ++copy) {
    if (!label_job->StartPage(static_cast<unsigned>(placed.width), static_cast<unsigned>(placed.height))) return false;
    for (int y = 0; y < placed.height; ++y) {
      // Rows lie end to end without padding: at a width of 100, row 2 starts at pixel 200.
      label_job->SetGreyRow(static_cast<unsigned>(y), placed.pixels.data() + static_cast<size_t>(y) * placed.width,
                            static_cast<unsigned>(placed.width));
    }
    if (!label_job->EndPage()) return false;
  }
  return label_job->EndJob();
}

}  // namespace

bool PrintPng(pappl_job_t* job, pappl_device_t* device, void*) {
  const char* filename = papplJobGetFilename(job);
  if (filename == nullptr) {
    Fail(job, "The job has no document.");
    return false;
  }
  const bool own_length = !JobNamesSize(job);
  // The pixel format follows the path: PrintOwnLength copies the pixels into a grey page, while
  // PAPPL's filter is told the channel count.
  const PngImage image = ReadPngFile(filename, own_length ? PngPixels::kGrey : PngPixels::kAsStored);
  if (image.status != PngStatus::kOk) {
    Fail(job, image.message.c_str());
    return false;
  }
  if (own_length) return PrintOwnLength(job, device, image);
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "PNG image of %ux%u pixels, %d channel(s).", image.width, image.height,
              image.channels);
  // Colour options are asked for only when the image has three channels.
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, image.channels == 3);
  if (options == nullptr) return false;
  options->orientation_requested = RequestedOrientation(job);
  if (options->printer_resolution[0] != kDotsPerInch || options->printer_resolution[1] != kDotsPerInch) {
    // PAPPL picks the resolution from print-quality; the image is drawn at
    // 180 dpi, the pixels the sheet takes, whatever mode it prints in.
    options->printer_resolution[0] = options->printer_resolution[1] = kDotsPerInch;
    // Keeps the header to put back if the new one cannot be made; the resolution set above stays
    // at 180 dpi either way.
    const cups_page_header2_t kept = options->header;
    if (!cupsRasterInitPWGHeader(&options->header, pwgMediaForPWG(options->media.size_name), "sgray_8", kDotsPerInch,
                                 kDotsPerInch, "one-sided", nullptr)) {
      options->header = kept;
    }
  }
  // The 0 names no resolution for the image and the false turns smoothing off. The result is held
  // in a variable because the options must outlive this call and be deleted before returning.
  const bool printed = papplJobFilterImage(job, device, options, image.pixels.get(), static_cast<int>(image.width),
                                           static_cast<int>(image.height), image.channels, 0, false);
  papplJobDeletePrintOptions(options);
  return printed;
}

}  // namespace printerapp
