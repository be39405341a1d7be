// The filter's command line, page loop and end of job.
#include "filter/job.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/report.h"
#include "common/spool_names.h"
#include "filter/commands.h"
#include "filter/ppm_reader.h"
#include "filter/render.h"
#include "filter/termination.h"
#include "filter/trim_page.h"

namespace labelfilter {
namespace {

void Message(const char* prefix, const char* text) { std::fprintf(stderr, "%s%s", prefix, text); }

// Later copies of a page are rendered again from the replay file.
bool IsUncollatedCopies(const Job& job) { return !job.settings.collate && job.copies_per_page > 1; }

// Ends the open sheet; from then on until the next sheet starts, SIGTERM is
// ignored.
void EndSheetAndIgnoreTerminate(Job* job, bool last) {
  EndSheet(&job->spool, &job->send, last);
  IgnoreTerminate();
}

}  // namespace

tzstore::StoreError ParseArguments(int argc, const char* const* argv, JobArgs* args) {
  using tzstore::ReportError;
  args->input_fd = 0;
  args->output_fd = 1;
  args->have_paperinf = args->have_rc = false;
  args->serial = false;
  bool have_input = false;

  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool is_switch = word == "-P" || word == "-port" || word == "-pi" || word == "-rc" || word == "-out";
    if (is_switch) {
      if (i + 1 >= argc) return ReportError(tzstore::StoreError::kInvalidOption, argv[i]);
      const char* value = argv[++i];
      if (word == "-P") {
        args->printer_name = value;
      } else if (word == "-port") {
        args->serial = std::strcmp(value, "SERIAL") == 0;
      } else if (word == "-pi") {
        args->paperinf_path = value;
        args->have_paperinf = true;
      } else if (word == "-rc") {
        args->rc_path = value;
        args->have_rc = true;
      } else if (std::strcmp(value, "cat") == 0) {
        args->output_file.Reset();
        args->output_fd = 1;
      } else {
        args->output_file.Reset(::open(value, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!args->output_file.valid()) return ReportError(tzstore::StoreError::kCannotOpenFile, value);
        args->output_fd = args->output_file.get();
      }
      continue;
    }
    if (have_input) return ReportError(tzstore::StoreError::kInvalidOption, argv[i]);
    args->input_file.Reset(::open(argv[i], O_RDONLY | O_CLOEXEC));
    if (!args->input_file.valid()) return ReportError(tzstore::StoreError::kCannotOpenFile, argv[i]);
    args->input_fd = args->input_file.get();
    have_input = true;
  }
  if (args->have_rc && args->have_paperinf) return tzstore::StoreError::kNone;
  return ReportError(tzstore::StoreError::kInvalidOption);
}

void OnTerminate(Job* job) {
  IgnoreTerminate();
  CloseSpoolFile(&job->spool);
  ReleaseSendBuffer(&job->send);
  RemoveTrimFile(&job->trim);
  job->terminated = true;
}

namespace {

// The job's input, trim file, geometry and sheet writer from its settings.
void PrepareJob(Job* job) {
  const JobSettings& settings = job->settings;
  job->trimming = settings.trim_tape;
  if (!job->input) job->input = std::make_unique<InputStream>(job->args.input_fd);
  job->input->SetStopFlag(TerminateFlag());
  job->trim.path = job->spool_dir + "/" + spoolnames::TrimFileName(::getpid());
  job->page = settings.page;
  job->writer = std::make_unique<labelimaging::SheetWriter>(settings.sheet, settings.halftone,
                                                            labelimaging::ToneOf(settings));
}

// Every copy of the page whose header was just read, a sheet each. A sheet
// that cannot be started abandons the page's remaining copies; the job goes
// on with the next page. False when the job must end on the termination path.
bool PrintPageCopies(Job* job) {
  if (job->page_index == 0) job->copies_per_page = job->settings.collate ? 1 : job->settings.copies;
  for (job->copy_index = 0; job->copy_index < job->copies_per_page; ++job->copy_index) {
    const int sheet = job->copies_per_page * job->page_index + job->copy_index;
    if (sheet > 0) EndSheetAndIgnoreTerminate(job, false);
    if (job->trimming && job->copy_index == 0) TrimPage(job);
    if (IsUncollatedCopies(*job)) {
      if (job->copy_index == 0) {
        (void)job->replay.Create(job->default_temp_dir.c_str());
      } else {
        job->replay.Rewind();
      }
    }
    // From the start of a sheet on, SIGTERM raises the flag.
    CatchTerminate();
    if (!StartSheet(*job->writer, &job->spool, &job->send)) {
      if (TerminateRequested()) return false;
      job->replay.Close();
      job->sheets_not_started += job->copies_per_page - job->copy_index;
      return true;
    }
    if (!RenderPage(job)) return false;
    if (IsUncollatedCopies(*job) && job->copy_index == job->copies_per_page - 1) job->replay.Close();
  }
  return true;
}

}  // namespace

int RunJob(Job* job) {
  PrepareJob(job);
  if (!AllocSendBuffer(&job->send)) return 1;
  ResetSpoolState(&job->spool, job->spool_dir, ::getpid());

  // The closing steps of a termination request, or of a sheet that could not
  // be rendered: nothing is delivered.
  // The failure that led here has been reported where it happened.
  auto terminate = [&]() {
    const bool requested = TerminateRequested();
    OnTerminate(job);
    return requested ? 0 : 1;
  };

  for (job->page_index = 0;; ++job->page_index) {
    const PpmHeader header = ReadPpmHeader(job->input.get(), job->page_index);
    if (TerminateRequested()) return terminate();
    if (header == PpmHeader::kMalformed) {
      tzstore::ReportError(tzstore::StoreError::kPrintPhase);
      break;
    }
    if (header == PpmHeader::kNoMorePages) break;
    if (!PrintPageCopies(job)) return terminate();
  }

  // A page that was read but not printed (its copies abandoned) leaves its
  // replay file behind; it is of no further use.
  job->replay.Close();
  if (job->page_index > 0) EndSheetAndIgnoreTerminate(job, true);
  if (TerminateRequested()) return terminate();
  RemoveTrimFile(&job->trim);

  const bool delivered = DeliverSpoolFiles(&job->spool, job->args.output_fd, labelimaging::kByteCountOffset);
  ReleaseSendBuffer(&job->send);
  if (!delivered) return 1;
  // Sheets that never reached the spool are missing from what was delivered:
  // the job did not print as asked, whatever else went out.
  if (job->sheets_not_started > 0) {
    Message("ERROR: ", "Not every page could be printed.\n");
    return 1;
  }
  if (job->page_index > 0) {
    Message("INFO: ", "The printer is ready to print.\n");
    return 0;
  }
  Message("ERROR: ", "No pages found!\n");
  return 1;
}

}  // namespace labelfilter
