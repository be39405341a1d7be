// Poppler (PDF) and Ghostscript (PostScript, and a PDF Poppler cannot open)
// in bounded children (render_child.h), the PNG reader and the page
// placement rule behind PAPPL MIME filters.
#include "printerapp/document_filters.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/gs_command.h"
#include "imaging/model_table.h"
#include "imaging/page_label.h"
#include "imaging/page_placement.h"
#include "imaging/page_units.h"
#include "imaging/placement_note.h"
#include "printerapp/media_names.h"
#include "printerapp/pdf_drawing.h"
#include "printerapp/png_reader.h"
#include "printerapp/raster_job.h"
#include "printerapp/render_child.h"

namespace printerapp {
namespace {

using labelimaging::GrayImage;
using labelimaging::LabelGeometry;
using labelimaging::LabelForPage;
using labelimaging::PageLabel;
using labelimaging::PageLabelNote;
using labelimaging::Placement;
using labelimaging::PlacementOptions;
using labelimaging::Scaling;

Scaling ScalingOf(pappl_scaling_t scaling) {
  switch (scaling) {
    case PAPPL_SCALING_FIT:
      return Scaling::kFit;
    case PAPPL_SCALING_FILL:
      return Scaling::kFill;
    case PAPPL_SCALING_NONE:
      return Scaling::kNone;
    default:
      return Scaling::kAuto;
  }
}

// What the job asks of the placement rule: print-scaling and
// orientation-requested 3..6.
PlacementOptions PlacementOf(pappl_job_t* job, const pappl_pr_options_t* options) {
  PlacementOptions placement;
  placement.scaling = ScalingOf(options->print_scaling);
  const int orientation = static_cast<int>(RequestedOrientation(job));
  placement.orientation = orientation >= 3 && orientation <= 6 ? orientation : 0;
  return placement;
}

// Hands a placed page's rows to the label job as one page.
bool PrintPlaced(LabelJob* label_job, const GrayImage& placed) {
  if (!label_job->StartPage(static_cast<unsigned>(placed.width), static_cast<unsigned>(placed.height))) return false;
  for (int y = 0; y < placed.height; ++y) {
    label_job->SetGreyRow(static_cast<unsigned>(y), placed.pixels.data() + static_cast<size_t>(y) * placed.width,
                          static_cast<unsigned>(placed.width));
  }
  return label_job->EndPage();
}

// ---------------------------------------------------------------------------
// PDF and PostScript

// The document's pages as the renderer draws them, each placed on its
// label by the placement rule and handed to the job.
class PagePlacer {
 public:
  // `label` is the size the job names; without one (`continuous`) each
  // page gets a label of its own length.
  PagePlacer(pappl_job_t* job, LabelJob* label_job, const LabelGeometry& label, const PlacementOptions& options,
             bool continuous)
      : job_(job), label_job_(label_job), label_(label), options_(options), continuous_(continuous) {}

  // Takes a page drawn at 180 dpi; false when the job cannot go on.
  bool PrintImage(const GrayImage& page) {
    ++pages_;
    return PrintPage(page);
  }
  // Fails the job for a page larger than any label.
  void RefuseTooLarge(double width_mm, double height_mm) const {
    label_job_->Fail(PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR,
                     labelimaging::TooLargeNote(pages_ + 1, width_mm, height_mm).c_str());
  }
  int pages() const { return pages_; }

 private:
  // The label and placement options of a page: the job's size, or the
  // page's own length.
  void ChooseLabel(const GrayImage& page, LabelGeometry* label, PlacementOptions* options) {
    const labelimaging::Tape& tape = *label_job_->tape();
    *label = label_;
    *options = options_;
    const PageLabel own = LabelForPage(page.width, page.height, tape, options_);
    // A page of the tape's width whose length is the size's within the
    // placement rule's tolerance prints at its own length: clients round a
    // custom length through points (CUPS makes 80 mm a little less), and
    // the label is the page as drawn.
    const bool own_length =
        own.label_sized && std::abs(own.label.lines - label_.lines) <= std::lround(labelimaging::MmToPixels(1.0));
    if (!continuous_ && !own_length) return;
    *label = own.label;
    *options = own.options;
    if (!own.label_sized && !told_) {
      told_ = true;
      papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "%s", PageLabelNote(pages_, page.width, page.height, own, tape).c_str());
    }
  }

  bool PrintPage(const GrayImage& page) {
    LabelGeometry label;
    PlacementOptions options;
    ChooseLabel(page, &label, &options);
    const Placement placement = labelimaging::PlacePage(page.width, page.height, label, options);
    if (!continuous_ && !placement.label_sized && !told_) {
      told_ = true;
      papplLogJob(
          job_, PAPPL_LOGLEVEL_INFO, "%s",
          labelimaging::NotLabelSizeNote(pages_, page.width, page.height, label, label_job_->tape()->name, placement)
              .c_str());
    }
    GrayImage placed;
    labelimaging::RenderPlacement(page, placement, label, &placed);
    return PrintPlaced(label_job_, placed);
  }

  pappl_job_t* job_;
  LabelJob* label_job_;
  LabelGeometry label_;
  PlacementOptions options_;
  bool continuous_;
  int pages_ = 0;
  bool told_ = false;
};

// The label of the job's media size on the loaded tape.
LabelGeometry JobLabel(const labelimaging::Tape& tape, const pappl_pr_options_t* options) {
  LabelGeometry label;
  label.dots = tape.printable_dots;
  label.lines = LinesOfLength(options->media.size_length);
  label.width_mm = tape.sold_width_mm;
  label.length_mm = options->media.size_length / 100.0;
  label.other_widths_mm = {options->media.size_width / 100.0};
  return label;
}

std::vector<std::string> GhostscriptCommand(const char* filename, bool postscript, const LabelGeometry& label) {
  process::GsRequest request;
  request.document = filename;
  std::vector<std::string> args = process::GhostscriptArgs(request);
  if (postscript) {
    // A PostScript document that sets no page size (the sample label) is
    // drawn on the label's page, as CUPS gives it the PPD's page size.
    char width[64], height[64];
    std::snprintf(width, sizeof width, "-dDEVICEWIDTHPOINTS=%g",
                  label.dots * labelimaging::kPointsPerInch / labelimaging::kDotsPerInch);
    std::snprintf(height, sizeof height, "-dDEVICEHEIGHTPOINTS=%g",
                  label.lines * labelimaging::kPointsPerInch / labelimaging::kDotsPerInch);
    args.insert(args.begin() + 1, {width, height});
  }
  return args;
}

// The job's end after a Ghostscript run.
bool EndGhostscript(LabelJob* label_job, const RenderResult& rendered) {
  if (rendered.end == RenderEnd::kMalformed || rendered.status != 0 || rendered.pages == 0) {
    char message[200];
    std::snprintf(message, sizeof message, "Ghostscript could not render the document (exit status %d, %d pages).",
                  rendered.status, rendered.pages);
    label_job->Fail(PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, message);
    return false;
  }
  return label_job->EndJob();
}

// The job's end after the PDF drawing child: its exit status says how it
// ended, its line on standard error why.
bool EndPdfDrawing(LabelJob* label_job, const RenderResult& drawn) {
  std::string why = drawn.message.substr(0, drawn.message.find('\n'));
  switch (drawn.end == RenderEnd::kDone ? static_cast<DrawPdfStatus>(drawn.status) : DrawPdfStatus::kOutputFailed) {
    case DrawPdfStatus::kPrinted:
      // A cancelled job ends as Ghostscript's does: whole sheets only.
      return label_job->EndJob();
    case DrawPdfStatus::kLocked:
      label_job->Fail(PAPPL_JREASON_DOCUMENT_PASSWORD_ERROR, why.c_str());
      return false;
    case DrawPdfStatus::kTooLarge:
      label_job->Fail(PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, why.c_str());
      return false;
    case DrawPdfStatus::kPageFailed:
      label_job->Fail(PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, why.c_str());
      return false;
    default:
      break;
  }
  char message[200];
  std::snprintf(message, sizeof message, "Poppler could not draw the PDF document (exit status %d, %d pages).",
                drawn.status, drawn.pages);
  label_job->Fail(PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, message);
  return false;
}

// The job's end after a renderer child: what every child shares, then the
// child's own ways of ending.
bool EndRendering(LabelJob* label_job, const RenderRequest& request, const RenderResult& rendered,
                  const PagePlacer& placer) {
  const char* renderer = request.kind == ChildKind::kGhostscript ? "Ghostscript" : "The PDF drawing";
  switch (rendered.end) {
    case RenderEnd::kCanceled:
      // The job ends on its last whole sheet.
      return label_job->EndJob();
    case RenderEnd::kRefused:
      return false;  // the page's failure was reported
    case RenderEnd::kTooLarge:
      placer.RefuseTooLarge(rendered.width_mm, rendered.height_mm);
      return false;
    case RenderEnd::kTimedOut: {
      char message[300];
      std::snprintf(message, sizeof message,
                    "Page %d took longer than %d s to draw, the printer's page time limit; the job was stopped.",
                    rendered.pages + 1, request.page_seconds);
      label_job->Fail(PAPPL_JREASON_ABORTED_BY_SYSTEM, message);
      return false;
    }
    case RenderEnd::kStartFailed: {
      const std::string message = std::string("Cannot start ") + renderer + ": " + rendered.message;
      label_job->Fail(PAPPL_JREASON_ABORTED_BY_SYSTEM, message.c_str());
      return false;
    }
    case RenderEnd::kMalformed:
    case RenderEnd::kDone:
      break;
  }
  return request.kind == ChildKind::kGhostscript ? EndGhostscript(label_job, rendered)
                                                 : EndPdfDrawing(label_job, rendered);
}

// Draws the document in a child and prints its pages; the job's result.
// A PDF Poppler cannot open goes to Ghostscript.
bool RenderDocument(pappl_job_t* job, LabelJob* label_job, const char* filename, bool postscript,
                    const LabelGeometry& label, PagePlacer* placer) {
  const auto take = [placer](GrayImage& page) { return placer->PrintImage(page); };
  if (!postscript) {
    const RenderRequest request{ChildKind::kPdfDrawing, {filename}, label_job->page_seconds()};
    const RenderResult drawn = RenderPages(job, request, take);
    const bool unreadable = drawn.end == RenderEnd::kDone &&
                            drawn.status == static_cast<int>(DrawPdfStatus::kUnreadable) && drawn.pages == 0;
    if (!unreadable) return EndRendering(label_job, request, drawn, *placer);
    papplLogJob(job, PAPPL_LOGLEVEL_WARN, "Poppler cannot open the PDF document; Ghostscript renders it instead.");
  }
  const RenderRequest request{ChildKind::kGhostscript, GhostscriptCommand(filename, postscript, label),
                              label_job->page_seconds()};
  return EndRendering(label_job, request, RenderPages(job, request, take), *placer);
}

// ---------------------------------------------------------------------------
// PNG

void FailPng(pappl_job_t* job, const char* message) {
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message);
  papplJobSetMessage(job, "%s", message);
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
}

// The image is its label, at its own length: grey pixels at 180 dpi,
// placed by the placement rule.
bool PrintOwnLength(pappl_job_t* job, pappl_device_t* device, const PngImage& image) {
  GrayImage page;
  page.width = static_cast<int>(image.width);
  page.height = static_cast<int>(image.height);
  page.pixels.assign(image.pixels.get(), image.pixels.get() + image.size);
  papplJobSetImpressions(job, 1);
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  if (options == nullptr) return false;
  const PlacementOptions asked = PlacementOf(job, options);
  // PAPPL's image filter prints an image's copies one after the other;
  // so does this one.
  const int copies = options->copies < 1 ? 1 : options->copies;
  std::unique_ptr<LabelJob> label_job = LabelJob::Start(job, options, device);
  papplJobDeletePrintOptions(options);
  if (!label_job) return false;
  const labelimaging::Tape& tape = *label_job->tape();
  const PageLabel own = LabelForPage(page.width, page.height, tape, asked);
  if (!own.label_sized) {
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "%s", PageLabelNote(1, page.width, page.height, own, tape).c_str());
  }
  const Placement placement = labelimaging::PlacePage(page.width, page.height, own.label, own.options);
  GrayImage placed;
  labelimaging::RenderPlacement(page, placement, own.label, &placed);
  page.pixels.clear();
  for (int copy = 0; copy < copies && !papplJobIsCanceled(job); ++copy) {
    if (!PrintPlaced(label_job.get(), placed)) return false;
  }
  return label_job->EndJob();
}

// The image on the job's size through PAPPL's image filter.
bool PrintOnJobSize(pappl_job_t* job, pappl_device_t* device, const PngImage& image) {
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "PNG image of %ux%u pixels, %d channel(s).", image.width, image.height,
              image.channels);
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, image.channels == 3);
  if (options == nullptr) return false;
  options->orientation_requested = RequestedOrientation(job);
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

}  // namespace

void AddDocumentFilters(pappl_system_t* system) {
  papplSystemAddMIMEFilter(system, "image/png", kPrinterFormat, PrintPng, nullptr);
  papplSystemAddMIMEFilter(system, "application/pdf", "image/pwg-raster", PrintDocument, nullptr);
  papplSystemAddMIMEFilter(system, "application/postscript", "image/pwg-raster", PrintDocument, nullptr);
}

bool PrintDocument(pappl_job_t* job, pappl_device_t* device, void*) {
  const char* filename = papplJobGetFilename(job);
  if (filename == nullptr) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The job has no document.");
    return false;
  }
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 0, false);
  if (options == nullptr) return false;
  std::unique_ptr<LabelJob> label_job = LabelJob::Start(job, options, device);
  if (!label_job) {
    papplJobDeletePrintOptions(options);
    return false;
  }
  const LabelGeometry label = JobLabel(*label_job->tape(), options);
  const PlacementOptions placement = PlacementOf(job, options);
  papplJobDeletePrintOptions(options);
  const char* format = papplJobGetFormat(job);
  const bool postscript = format != nullptr && std::strcmp(format, "application/postscript") == 0;
  // A PDF names its pages' sizes: without a size of the job's own each
  // prints at its length. PostScript may name none and keeps the label's.
  PagePlacer placer(job, label_job.get(), label, placement, !JobNamesSize(job) && !postscript);
  return RenderDocument(job, label_job.get(), filename, postscript, label, &placer);
}

bool PrintPng(pappl_job_t* job, pappl_device_t* device, void*) {
  const char* filename = papplJobGetFilename(job);
  if (filename == nullptr) {
    FailPng(job, "The job has no document.");
    return false;
  }
  const bool own_length = !JobNamesSize(job);
  const PngImage image = ReadPngFile(filename, own_length ? PngPixels::kGrey : PngPixels::kAsStored);
  if (image.status != PngStatus::kOk) {
    FailPng(job, image.message.c_str());
    return false;
  }
  if (own_length) return PrintOwnLength(job, device, image);
  return PrintOnJobSize(job, device, image);
}

}  // namespace printerapp
