// The filter's job: its command line, the loop over pages and copies, and
// the two ways a job ends (delivered, or terminated).
#pragma once

#include "common/report.h"
#include "filter/job_record.h"

namespace labelfilter {

// Fills the argument record from the words after the program name. Gives
// kNone, kCannotOpenFile or kInvalidOption, reported.
[[nodiscard]] tzstore::StoreError ParseArguments(int argc, const char* const* argv, JobArgs* args);

// Runs the page loop and delivers the job. Gives the exit status: 0 when
// pages were printed (or the job was terminated, then `terminated` is set),
// 1 when no page was found or the job could not be delivered.
[[nodiscard]] int RunJob(Job* job);

// The closing steps after a termination request or a failed sheet: the open
// spool file is closed, staged bytes are dropped, nothing is delivered.
void OnTerminate(Job* job);

}  // namespace labelfilter
