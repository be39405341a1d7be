// One job's pipeline: Ghostscript (or Poppler, in a copy of this filter)
// renders the document into a pipe that labelfilter reads, labelfilter writes the printer stream to our standard
// output. The renderer is bounded (common/child_process.h): a process
// group of its own, stopped whole, and death with the filter; so is
// labelfilter's death with it. The filter holds a copy of the pipe's write end until Ghostscript
// has ended well, so labelfilter never sees the end of its input (and
// delivers a job) after a failed rendering or a cancellation; it is stopped
// instead. The renderer's messages are passed on as "DEBUG: " lines.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace cupsfilter {

struct PipelineRequest {
  std::vector<std::string> gs_args;      // Ghostscript, argv[0] first
  // When set, a copy of this filter runs `render` in Ghostscript's place:
  // it writes the same raw PGM pages to its standard output and gives its
  // exit status. The filter must have one thread.
  std::function<int()> render;
  std::vector<std::string> filter_args;  // labelfilter, argv[0] first
  std::string tmp_dir;                   // TMPDIR of labelfilter
  // Ghostscript's private, empty folder: its TMPDIR and HOME, the only
  // place -dSAFER lets a document write (common/gs_command.h).
  std::string render_dir;
  // The most seconds from one page read to the next (0: no limit); the
  // renderer is stopped past it. `pages_read` tells the pages read so far.
  int page_seconds = 0;
  std::function<int()> pages_read;
  // When set, Ghostscript's output passes through the filter: each piece
  // read is handed to `stage`, which appends labelfilter's input to its
  // second argument and gives false when the output is unusable.
  std::function<bool(const char*, size_t, std::string*)> stage;
};

enum class PipelineOutcome : int {
  kOk = 0,
  kCancelled = 1,     // SIGTERM arrived; both helpers were stopped
  kGsFailed = 2,      // Ghostscript ended with a failure; labelfilter was stopped
  kFilterFailed = 3,  // labelfilter ended with a failure
  kStartFailed = 4,   // a helper could not be started
  kStageFailed = 5,   // the stage refused Ghostscript's output; both helpers were stopped
  kTimedOut = 6,      // a page took longer than page_seconds; both helpers were stopped
};

struct PipelineResult {
  PipelineOutcome outcome = PipelineOutcome::kStartFailed;
  int gs_status = -1;      // exit status, or -signal
  int filter_status = -1;  // exit status, or -signal
  pid_t filter_pid = -1;
  std::string gs_error;  // Ghostscript's first error line, if any
};

// Runs the pipeline to its end. Needs InstallJobSignals() first.
PipelineResult RunPipeline(const PipelineRequest& request);

// The text of an error line in Ghostscript's messages, without its stars
// and indentation; empty for any other line.
std::string GsErrorText(const std::string& line);

}  // namespace cupsfilter
