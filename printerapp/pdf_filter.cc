// Ghostscript and the page placement rule behind a PAPPL MIME filter.
#include "printerapp/pdf_filter.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/child_process.h"
#include "common/file_util.h"
#include "cupsfilter/gs_command.h"
#include "cupsfilter/page_placement.h"
#include "models/model_table.h"
#include "printerapp/media_names.h"
#include "printerapp/page_label.h"
#include "printerapp/png_filter.h"
#include "printerapp/raster_job.h"

namespace printerapp {
namespace {

cupsfilter::Scaling ScalingOf(pappl_scaling_t scaling) {
  switch (scaling) {
    case PAPPL_SCALING_FIT:
      return cupsfilter::Scaling::kFit;
    case PAPPL_SCALING_FILL:
      return cupsfilter::Scaling::kFill;
    case PAPPL_SCALING_NONE:
      return cupsfilter::Scaling::kNone;
    default:
      return cupsfilter::Scaling::kAuto;
  }
}

// Reads the header of a raw PGM (Ghostscript's page) at the front of
// `data`: 1 with its size and length, 0 when more bytes are needed, -1
// when it is no PGM of 8-bit grey.
int PgmHeader(const std::string& data, int* width, int* height, size_t* length) {
  if (data.size() < 2) return 0;
  if (data[0] != 'P' || data[1] != '5') return -1;
  size_t pos = 2;
  long values[3] = {0, 0, 0};
  for (long& value : values) {
    for (;;) {
      if (pos >= data.size()) return 0;
      if (data[pos] == '#') {  // Ghostscript names itself in a comment
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(data[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
    if (!std::isdigit(static_cast<unsigned char>(data[pos]))) return -1;
    while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos]))) {
      value = value * 10 + (data[pos++] - '0');
      if (value > 1000000) return -1;
    }
    if (pos >= data.size()) return 0;
  }
  if (!std::isspace(static_cast<unsigned char>(data[pos]))) return -1;
  if (values[2] != 255 || values[0] <= 0 || values[1] <= 0) return -1;
  *width = static_cast<int>(values[0]);
  *height = static_cast<int>(values[1]);
  *length = pos + 1;
  return 1;
}

// The document's pages, each placed on its label by the placement rule
// and handed to the job.
class PagePlacer {
 public:
  // `label` is the size the job names; without one (`continuous`) each
  // page gets a label of its own length.
  PagePlacer(pappl_job_t* job, LabelJob* label_job, const cupsfilter::LabelGeometry& label,
             const cupsfilter::PlacementOptions& options, bool continuous)
      : job_(job), label_job_(label_job), label_(label), options_(options), continuous_(continuous) {}

  // Takes Ghostscript's bytes; false when they are no PGM pages (`malformed`)
  // or the job cannot go on.
  bool Feed(const char* data, size_t size, bool* malformed) {
    buffer_.append(data, size);
    for (;;) {
      int width = 0, height = 0;
      size_t header = 0;
      const int got = PgmHeader(buffer_, &width, &height, &header);
      if (got < 0) {
        *malformed = true;
        return false;
      }
      if (got == 0) return true;
      if (!SizeFits(width, height)) return false;
      const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
      if (buffer_.size() < header + bytes) return true;
      cupsfilter::GrayImage page;
      page.width = width;
      page.height = height;
      page.pixels.assign(buffer_.begin() + static_cast<long>(header),
                         buffer_.begin() + static_cast<long>(header + bytes));
      buffer_.erase(0, header + bytes);
      ++pages_;
      if (!PrintPage(page)) return false;
    }
  }
  int pages() const { return pages_; }

 private:
  // No label is longer than the longest custom label, and a larger page
  // would be held whole (a PDF may name 200 x 200 inches, 1.3 G pixels):
  // the job fails as soon as Ghostscript names the page's size.
  bool SizeFits(int width, int height) const {
    const double max_mm = models::kCustomLengthMm.max;
    const double width_mm = cupsfilter::PixelsToMm(width), height_mm = cupsfilter::PixelsToMm(height);
    if (width_mm <= max_mm + 1 && height_mm <= max_mm + 1) return true;
    char message[256];
    std::snprintf(message, sizeof message, "Page %d is %s mm: larger than any label (at most %g mm a side).",
                  pages_ + 1, cupsfilter::SizeText(width_mm, height_mm).c_str(), max_mm);
    label_job_->Fail(PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, message);
    return false;
  }

  bool PrintPage(const cupsfilter::GrayImage& page) {
    const labelimaging::Tape& tape = *label_job_->tape();
    cupsfilter::LabelGeometry label = label_;
    cupsfilter::PlacementOptions options = options_;
    const PageLabel own = LabelForPage(page.width, page.height, tape, options_);
    // A page of the tape's width whose length is the size's within the
    // placement rule's tolerance prints at its own length: clients round a
    // custom length through points (CUPS makes 80 mm a little less), and
    // the label is the page as drawn.
    const bool own_length = own.label_sized && std::abs(own.label.lines - label_.lines) <=
                                                   std::lround(cupsfilter::MmToPixels(1.0));
    if (continuous_ || own_length) {
      label = own.label;
      options = own.options;
      if (!own.label_sized && !told_) {
        told_ = true;
        papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "%s",
                    PageLabelNote(pages_, page.width, page.height, own, tape).c_str());
      }
    }
    const cupsfilter::Placement placement = cupsfilter::PlacePage(page.width, page.height, label, options);
    if (!continuous_ && !placement.label_sized && !told_) {
      told_ = true;
      char how[64];
      if (placement.scale == 1.0) {
        std::snprintf(how, sizeof how, "printed at 1:1, centred and cut");
      } else {
        std::snprintf(how, sizeof how, "scaled to %.1f %%, centred", placement.scale * 100);
      }
      papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "Page %d is %s, not the label size %s (%s): %s", pages_,
                  cupsfilter::SizeText(cupsfilter::PixelsToMm(page.width), cupsfilter::PixelsToMm(page.height)).c_str(),
                  cupsfilter::SizeText(label.width_mm, label.length_mm).c_str(), tape.name, how);
    }
    cupsfilter::GrayImage placed;
    cupsfilter::RenderPlacement(page, placement, label, &placed);
    if (!label_job_->StartPage(static_cast<unsigned>(placed.width), static_cast<unsigned>(placed.height))) return false;
    for (int y = 0; y < placed.height; ++y) {
      label_job_->SetGreyRow(static_cast<unsigned>(y), placed.pixels.data() + static_cast<size_t>(y) * placed.width,
                             static_cast<unsigned>(placed.width));
    }
    return label_job_->EndPage();
  }

  pappl_job_t* job_;
  LabelJob* label_job_;
  cupsfilter::LabelGeometry label_;
  cupsfilter::PlacementOptions options_;
  bool continuous_;
  std::string buffer_;
  int pages_ = 0;
  bool told_ = false;
};

}  // namespace

void AddDocumentFilters(pappl_system_t* system) {
  papplSystemAddMIMEFilter(system, "image/png", kPrinterFormat, PrintPng, nullptr);
  papplSystemAddMIMEFilter(system, "application/pdf", "image/pwg-raster", PrintDocument, nullptr);
  papplSystemAddMIMEFilter(system, "application/postscript", "image/pwg-raster", PrintDocument, nullptr);
}

bool PrintDocument(pappl_job_t* job, pappl_device_t* device, void*) {
  // A job cancelled or ended before its document arrived has no file.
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
  const labelimaging::Tape& tape = *label_job->tape();
  cupsfilter::LabelGeometry label;
  label.dots = tape.printable_dots;
  label.lines = LinesOfLength(options->media.size_length);
  label.width_mm = tape.sold_width_mm;
  label.length_mm = options->media.size_length / 100.0;
  label.other_widths_mm = {options->media.size_width / 100.0};
  cupsfilter::PlacementOptions placement;
  placement.scaling = ScalingOf(options->print_scaling);
  const int orientation = static_cast<int>(RequestedOrientation(job));
  placement.orientation = orientation >= 3 && orientation <= 6 ? orientation : 0;
  papplJobDeletePrintOptions(options);
  const char* format = papplJobGetFormat(job);
  const bool postscript = format != nullptr && std::strcmp(format, "application/postscript") == 0;
  // A PDF names its pages' sizes: without a size of the job's own each
  // prints at its length. PostScript may name none and keeps the label's.
  PagePlacer placer(job, label_job.get(), label, placement, !JobNamesSize(job) && !postscript);

  cupsfilter::GsRequest request;
  request.document = filename;
  std::vector<std::string> args = cupsfilter::GhostscriptArgs(request);
  if (postscript) {
    // A PostScript document that sets no page size (the sample label) is
    // drawn on the label's page, as CUPS gives it the PPD's page size.
    char width[64], height[64];
    std::snprintf(width, sizeof width, "-dDEVICEWIDTHPOINTS=%g", label.dots * 72.0 / 180.0);
    std::snprintf(height, sizeof height, "-dDEVICEHEIGHTPOINTS=%g", label.lines * 72.0 / 180.0);
    args.insert(args.begin() + 1, {width, height});
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    label_job->Fail(PAPPL_JREASON_ABORTED_BY_SYSTEM, "Cannot start Ghostscript: no pipe.");
    return false;
  }
  fileutil::UniqueFd read_end(pipe_fds[0]);
  fileutil::UniqueFd write_end(pipe_fds[1]);
  process::SpawnRequest spawn;
  spawn.program = "gs";
  spawn.search_path = true;
  spawn.args = args;
  spawn.stdin_fd = process::kDevNull;
  spawn.stdout_fd = write_end.get();
  spawn.stderr_fd = process::kDevNull;
  spawn.default_signals = true;
  process::ChildProcess gs(process::Spawn(spawn));
  write_end.Reset();
  if (!gs.running()) {
    const std::string message = std::string("Cannot start Ghostscript: ") + std::strerror(errno);
    label_job->Fail(PAPPL_JREASON_ABORTED_BY_SYSTEM, message.c_str());
    return false;
  }

  char buffer[65536];
  bool failed = false;
  bool malformed = false;
  for (;;) {
    if (papplJobIsCanceled(job)) break;
    const ssize_t got = read(read_end.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (!placer.Feed(buffer, static_cast<size_t>(got), &malformed)) {
      failed = !malformed;
      break;
    }
  }
  if (failed || malformed || papplJobIsCanceled(job)) gs.Signal(SIGTERM);
  read_end.Reset();
  const int status = gs.Wait();
  if (papplJobIsCanceled(job)) return label_job->EndJob();
  if (failed) return false;
  if (malformed || status != 0 || placer.pages() == 0) {
    char message[200];
    std::snprintf(message, sizeof message, "Ghostscript could not render the document (exit status %d, %d pages).",
                  status, placer.pages());
    label_job->Fail(PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, message);
    return false;
  }
  return label_job->EndJob();
}

}  // namespace printerapp
