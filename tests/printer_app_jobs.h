// The jobs of a running label-printer-app as an IPP client sees them, the
// printer and job operations that the restart, shutdown and history tests
// send (Pause-Printer, Hold-New-Jobs, Release-Job, ...), and the documents
// they print with the count of the sheets a job left on its device.
//
//   ASSERT_TRUE(testutil::PrinterOperation(server, "lw", IPP_OP_HOLD_NEW_JOBS));
//   const auto jobs = testutil::ListJobs(server, "lw", testutil::WhichJobs::kAll);
//   const testutil::JobAnswer job = testutil::AskJob(server, "lw", 3);
//   EXPECT_TRUE(job.repeated.empty());
#pragma once

#include <cups/ipp.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/printer_app_server.h"
#include "tests/testutil.h"

namespace testutil {

struct ListedJob {
  int id = 0;
  int state = 0;  // job-state
  int impressions_completed = -1;
};

enum class WhichJobs { kCompleted, kNotCompleted, kAll };

// Get-Jobs of a printer; nothing when no answer came.
std::optional<std::vector<ListedJob>> ListJobs(const PrinterAppServer& server, const std::string& printer,
                                               WhichJobs which);

// An operation on a printer that takes no other attribute (Pause-Printer,
// Resume-Printer, Hold-New-Jobs, Release-Held-New-Jobs): true when taken.
bool PrinterOperation(const PrinterAppServer& server, const std::string& printer, ipp_op_t op);

// An operation on one job (Release-Job, ...): true when taken.
bool JobOperation(const PrinterAppServer& server, const std::string& printer, ipp_op_t op, int job_id);

// A job's Get-Job-Attributes answer: its state, job-uuid and the names of
// the attributes that came more than once (none in a good answer).
struct JobAnswer {
  bool answered = false;
  int state = 0;
  std::string uuid;
  std::vector<std::string> repeated;
};
JobAnswer AskJob(const PrinterAppServer& server, const std::string& printer, int job_id);

// A PDF of `labels` pages of 12 x 30 mm, each with its number and a few
// strokes, made by Ghostscript in `dir`.
std::string LabelsPdf(const TempDir& dir, int labels);

// A PNG of one small label (a bar across a white page), made by netpbm in
// `dir`.
std::string OneLabelPng(const TempDir& dir);

// The whole sheets at the start of a job stream (each sheet's command part
// holds its byte count).
size_t SheetCount(const std::string& stream);

// A device's bytes cut into its jobs: each ends after a sheet whose page
// end is the job's (0x1A); bytes after the last such sheet come last.
std::vector<std::string> JobStreams(const std::string& stream);

}  // namespace testutil
