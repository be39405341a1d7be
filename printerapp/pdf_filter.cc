// Ghostscript and the page placement rule behind a PAPPL MIME filter.
#include "printerapp/pdf_filter.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "common/child_process.h"
#include "common/file_util.h"
#include "cupsfilter/gs_command.h"
#include "cupsfilter/page_placement.h"
#include "cupsfilter/page_stage.h"
#include "models/model_table.h"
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

// Takes the placed pages (grey PPM, the page stage's output) off the front
// of `ppm` into the job. 1 when a page is still incomplete or none is
// left, 0 after a page, -1 when the job cannot go on.
int TakePage(std::string* ppm, size_t* offset, LabelJob* label_job) {
  const std::string& data = *ppm;
  const size_t start = *offset;
  int values[3] = {0, 0, 0};
  size_t pos = start + 2;
  if (data.size() < start + 2) return 1;
  for (int& value : values) {
    while (pos < data.size() && (data[pos] == ' ' || data[pos] == '\n')) ++pos;
    long v = 0;
    while (pos < data.size() && data[pos] >= '0' && data[pos] <= '9') v = v * 10 + (data[pos++] - '0');
    if (pos >= data.size()) return 1;
    value = static_cast<int>(v);
  }
  ++pos;  // the newline after the maximum value
  const size_t bytes = static_cast<size_t>(values[0]) * static_cast<size_t>(values[1]) * 3;
  if (data.size() < pos + bytes) return 1;
  if (!label_job->StartPage(static_cast<unsigned>(values[0]), static_cast<unsigned>(values[1]))) return -1;
  std::unique_ptr<uint8_t[]> row(new uint8_t[static_cast<size_t>(values[0])]);
  const auto* pixels = reinterpret_cast<const uint8_t*>(data.data() + pos);
  for (int y = 0; y < values[1]; ++y) {
    for (int x = 0; x < values[0]; ++x) row[static_cast<size_t>(x)] = pixels[(static_cast<size_t>(y) * values[0] + x) * 3];
    label_job->SetGreyRow(static_cast<unsigned>(y), row.get(), static_cast<unsigned>(values[0]));
  }
  *offset = pos + bytes;
  if (!label_job->EndPage()) return -1;
  return 0;
}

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
  cupsfilter::PageStageConfig config;
  const int lines = options->media.size_length * 180 / 2540;
  config.label.dots = tape.printable_dots;
  config.label.lines = lines;
  config.label.width_mm = tape.sold_width_mm;
  config.label.length_mm = options->media.size_length / 100.0;
  config.label.other_widths_mm = {options->media.size_width / 100.0};
  config.placement.scaling = ScalingOf(options->print_scaling);
  const int orientation = static_cast<int>(RequestedOrientation(job));
  config.placement.orientation = orientation >= 3 && orientation <= 6 ? orientation : 0;
  config.label_name = tape.name;
  papplJobDeletePrintOptions(options);
  cupsfilter::PageStage stage(config, [job](const std::string& line) {
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "%s", line.c_str());
  });

  cupsfilter::GsRequest request;
  request.document = filename;
  std::vector<std::string> args = cupsfilter::GhostscriptArgs(request);
  const char* format = papplJobGetFormat(job);
  if (format != nullptr && std::strcmp(format, "application/postscript") == 0) {
    // A PostScript document that sets no page size (the sample label) is
    // drawn on the label's page, as CUPS gives it the PPD's page size.
    char width[64], height[64];
    std::snprintf(width, sizeof width, "-dDEVICEWIDTHPOINTS=%g", config.label.dots * 72.0 / 180.0);
    std::snprintf(height, sizeof height, "-dDEVICEHEIGHTPOINTS=%g", config.label.lines * 72.0 / 180.0);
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

  std::string ppm;
  size_t offset = 0;
  char buffer[65536];
  bool failed = false;
  bool malformed = false;
  for (;;) {
    if (papplJobIsCanceled(job)) break;
    const ssize_t got = read(read_end.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (!stage.Feed(buffer, static_cast<size_t>(got), &ppm)) {
      malformed = true;
      break;
    }
    int taken = 0;
    while ((taken = TakePage(&ppm, &offset, label_job.get())) == 0) {
    }
    if (taken < 0) {
      failed = true;
      break;
    }
    ppm.erase(0, offset);
    offset = 0;
  }
  if (failed || malformed || papplJobIsCanceled(job)) gs.Signal(SIGTERM);
  read_end.Reset();
  const int status = gs.Wait();
  if (papplJobIsCanceled(job)) return label_job->EndJob();
  if (failed) return false;
  if (malformed || status != 0 || stage.pages_read() == 0) {
    char message[200];
    std::snprintf(message, sizeof message, "Ghostscript could not render the document (exit status %d, %d pages).",
                  status, stage.pages_read());
    label_job->Fail(PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, message);
    return false;
  }
  return label_job->EndJob();
}

}  // namespace printerapp
