// Poppler (PDF), Ghostscript (PostScript, and a PDF Poppler cannot open),
// the PNG reader and the page placement rule behind PAPPL MIME filters.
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

#include "common/child_process.h"
#include "common/file_util.h"
#include "common/gs_command.h"
#include "imaging/model_table.h"
#include "imaging/page_label.h"
#include "imaging/page_placement.h"
#include "imaging/page_units.h"
#include "imaging/pdf_pages.h"
#include "imaging/placement_note.h"
#include "imaging/pnm_header.h"
#include "printerapp/media_names.h"
#include "printerapp/image_filters.h"
#include "printerapp/page_placer.h"
#include "printerapp/raster_job.h"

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

// The document's pages as Ghostscript renders them (raw PGM), each handed
// to the placer.
class GhostscriptPages {
 public:
  explicit GhostscriptPages(PagePlacer* placer) : placer_(placer) {}

  // Takes Ghostscript's bytes; false when they are no PGM pages (`malformed`)
  // or the job cannot go on.
  bool Feed(const char* data, size_t size, bool* malformed) {
    buffer_.append(data, size);
    for (;;) {
      labelimaging::PgmSize pgm;
      const labelimaging::PnmParse got = labelimaging::ParsePgmHeader(buffer_, &pgm);
      if (got == labelimaging::PnmParse::kMalformed) {
        *malformed = true;
        return false;
      }
      if (got == labelimaging::PnmParse::kNeedMore) return true;
      // The job fails as soon as Ghostscript names a page larger than any
      // label.
      if (!placer_->SizeFits(pgm.width, pgm.height)) return false;
      const size_t bytes = static_cast<size_t>(pgm.width) * static_cast<size_t>(pgm.height);
      if (buffer_.size() < pgm.header_bytes + bytes) return true;
      GrayImage page;
      page.width = pgm.width;
      page.height = pgm.height;
      page.pixels.assign(buffer_.begin() + static_cast<long>(pgm.header_bytes),
                         buffer_.begin() + static_cast<long>(pgm.header_bytes + bytes));
      buffer_.erase(0, pgm.header_bytes + bytes);
      if (!placer_->PrintImage(page)) return false;
    }
  }

 private:
  PagePlacer* placer_;
  std::string buffer_;
};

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

// Starts Ghostscript with its pages on a pipe; false (the job failed) when
// it cannot start.
bool StartGhostscript(const std::vector<std::string>& args, LabelJob* label_job, process::ChildProcess* gs,
                      fileutil::UniqueFd* read_end) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    label_job->Fail(PAPPL_JREASON_ABORTED_BY_SYSTEM, "Cannot start Ghostscript: no pipe.");
    return false;
  }
  read_end->Reset(pipe_fds[0]);
  fileutil::UniqueFd write_end(pipe_fds[1]);
  process::SpawnRequest spawn;
  spawn.program = "gs";
  spawn.search_path = true;
  spawn.args = args;
  spawn.stdin_fd = process::kDevNull;
  spawn.stdout_fd = write_end.get();
  spawn.stderr_fd = process::kDevNull;
  spawn.default_signals = true;
  *gs = process::ChildProcess(process::Spawn(spawn));
  write_end.Reset();
  if (gs->running()) return true;
  const std::string message = std::string("Cannot start Ghostscript: ") + std::strerror(errno);
  label_job->Fail(PAPPL_JREASON_ABORTED_BY_SYSTEM, message.c_str());
  return false;
}

// How reading Ghostscript's pages ended.
struct RenderEnd {
  bool failed = false;     // the job failed (reported)
  bool malformed = false;  // the output was no PGM pages
};

// Feeds Ghostscript's output to the placer until it ends, the job fails or
// is cancelled.
RenderEnd ReadPages(pappl_job_t* job, int fd, PagePlacer* placer) {
  GhostscriptPages pages(placer);
  RenderEnd end;
  char buffer[65536];
  for (;;) {
    if (papplJobIsCanceled(job)) break;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (!pages.Feed(buffer, static_cast<size_t>(got), &end.malformed)) {
      end.failed = !end.malformed;
      break;
    }
  }
  return end;
}

// Renders the document and prints its pages; the job's result.
bool RenderDocument(pappl_job_t* job, LabelJob* label_job, const std::vector<std::string>& args, PagePlacer* placer) {
  process::ChildProcess gs;
  fileutil::UniqueFd read_end;
  if (!StartGhostscript(args, label_job, &gs, &read_end)) return false;
  const RenderEnd end = ReadPages(job, read_end.get(), placer);
  if (end.failed || end.malformed || papplJobIsCanceled(job)) gs.Signal(SIGTERM);
  read_end.Reset();
  const int status = gs.Wait();
  if (papplJobIsCanceled(job)) return label_job->EndJob();
  if (end.failed) return false;
  if (end.malformed || status != 0 || placer->pages() == 0) {
    char message[200];
    std::snprintf(message, sizeof message, "Ghostscript could not render the document (exit status %d, %d pages).",
                  status, placer->pages());
    label_job->Fail(PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, message);
    return false;
  }
  return label_job->EndJob();
}

// Draws the PDF's pages with Poppler one at a time, each printed before the
// next is drawn. kGhostscript when Poppler cannot open the document.
enum class PopplerEnd { kPrinted, kFailed, kGhostscript };

PopplerEnd DrawWithPoppler(pappl_job_t* job, LabelJob* label_job, const char* filename, PagePlacer* placer) {
  std::unique_ptr<labelimaging::PdfDocument> document;
  switch (labelimaging::PdfDocument::OpenFile(filename, &document)) {
    case labelimaging::PdfOpen::kOk:
      break;
    case labelimaging::PdfOpen::kLocked:
      label_job->Fail(PAPPL_JREASON_DOCUMENT_PASSWORD_ERROR,
                      "The PDF document is encrypted and cannot be opened without its password.");
      return PopplerEnd::kFailed;
    case labelimaging::PdfOpen::kUnreadable:
    case labelimaging::PdfOpen::kNoPages:
      papplLogJob(job, PAPPL_LOGLEVEL_WARN, "Poppler cannot open the PDF document; Ghostscript renders it instead.");
      return PopplerEnd::kGhostscript;
  }
  const labelimaging::PdfDrawEnd end = labelimaging::DrawPdfPages(
      *document, labelimaging::kResolutionDpi, {},
      [&](const GrayImage& page) { return !papplJobIsCanceled(job) && placer->PrintImage(page); });
  if (end.stopped && !papplJobIsCanceled(job)) return PopplerEnd::kFailed;
  if (end.result == labelimaging::PdfPage::kTooLarge) {
    placer->RefuseTooLarge(end.width_mm, end.height_mm);
    return PopplerEnd::kFailed;
  }
  if (end.result == labelimaging::PdfPage::kFailed) {
    label_job->Fail(PAPPL_JREASON_DOCUMENT_FORMAT_ERROR,
                    ("Poppler cannot draw page " + std::to_string(end.page) + " of the PDF document.").c_str());
    return PopplerEnd::kFailed;
  }
  // A cancelled job ends as Ghostscript's does: whole sheets only.
  return label_job->EndJob() ? PopplerEnd::kPrinted : PopplerEnd::kFailed;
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
  if (!postscript) {
    const PopplerEnd end = DrawWithPoppler(job, label_job.get(), filename, &placer);
    if (end != PopplerEnd::kGhostscript) return end == PopplerEnd::kPrinted;
  }
  return RenderDocument(job, label_job.get(), GhostscriptCommand(filename, postscript, label), &placer);
}

}  // namespace printerapp
