// labelfilter: the print filter of a label printer queue. Reads the job's
// PPM page images, writes the printer's command stream.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "common/debug_log.h"
#include "common/model_paths.h"
#include "filter/job.h"
#include "filter/job_settings.h"

int main(int argc, char** argv) {
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  // A closed output shows up as a failed write, not as a silent death.
  ::signal(SIGPIPE, SIG_IGN);
  tzstore::SetDebugLogPath(fixedpaths::DebugLogPath().c_str());

  labelfilter::Job job;
  job.spool_dir = fixedpaths::SpoolDir();
  job.default_temp_dir = fixedpaths::DefaultTempDir();
  // Removed at the end of every job although no program of the driver set
  // creates it (kept for compatibility).
  const std::string shared_state = fixedpaths::SharedStatePath();

  if (argc != 9 && argc != 11) {
    std::fprintf(stderr, "%s%s", "ERROR: ", "Need arguments: job-id user title copies options [file]\n");
    return 1;
  }
  tzstore::StoreError error = labelfilter::ParseArguments(argc, argv, &job.args);
  if (error != tzstore::StoreError::kNone) {
    ::unlink(shared_state.c_str());
    return tzstore::ExitStatus(error);
  }
  error = labelfilter::LoadJobSettings(job.args, &job.settings, &job.rc);
  if (error != tzstore::StoreError::kNone) return tzstore::ExitStatus(error);
  job.settings.sheet.compress = true;

  const int rc = labelfilter::RunJob(&job);
  if (job.terminated) return rc;
  ::unlink(shared_state.c_str());
  return rc;
}
