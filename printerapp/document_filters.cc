// Poppler (PDF) and Ghostscript (PostScript, and a PDF Poppler cannot open)
// in bounded children (render_child.h) behind PAPPL MIME filters; their
// pages are placed by the page placer (page_placer.h).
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
#include "printerapp/image_filters.h"
#include "printerapp/page_placer.h"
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

// ---------------------------------------------------------------------------
// PDF and PostScript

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

}  // namespace

void AddDocumentFilters(pappl_system_t* system) {
  AddImageFilters(system);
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
  const char* format = papplJobGetFormat(job);
  const bool postscript = format != nullptr && std::strcmp(format, "application/postscript") == 0;
  // A PDF names its pages' sizes: without a size of the job's own each
  // prints at its length. PostScript may name none and keeps the label's.
  PagePlacer placer = PagePlacer::ForJob(job, label_job.get(), options);
  const LabelGeometry label = JobLabel(*label_job->tape(), options);
  if (postscript) placer = PagePlacer(job, label_job.get(), label, PlacementOf(job, options), false);
  papplJobDeletePrintOptions(options);
  return RenderDocument(job, label_job.get(), filename, postscript, label, &placer);
}

}  // namespace printerapp
