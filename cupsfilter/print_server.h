// A private CUPS scheduler that runs filters, for the printing tests: like
// the label format tools' test scheduler (own ServerRoot, spool, cache,
// state, logs, Unix socket, no TCP listener, FileDevice Yes, a copy of cupsd
// outside the AppArmor profile), plus a ServerBin of its own whose filter/
// holds the filter under test, ended jobs kept in the history, and job
// states read over IPP.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/testutil.h"

namespace cupsfiltertest {

class PrintServer {
 public:
  // `base` receives the spool, cache, state, logs, socket, HOME, TempDir and
  // ServerBin; `serverRoot` is the ServerRoot (its ppd/ holds the queues'
  // PPDs). Start() empties both.
  PrintServer(std::string base, std::string serverRoot);
  ~PrintServer();
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  // Starts the scheduler with `filters` (paths) copied into ServerBin/filter
  // and the system's backend, daemon and notifier programs linked beside.
  [[nodiscard]] bool Start(const std::vector<std::string>& filters);
  void Stop();
  const std::string& error() const { return error_; }

  std::vector<std::string> Env() const;
  std::string tempDir() const { return base_ + "/tmp"; }
  std::string errorLog() const { return base_ + "/log/error_log"; }
  const std::string& base() const { return base_; }

  testutil::RunResult RunClient(const std::vector<std::string>& argv) const;

  // Adds an enabled queue printing into the file `deviceFile`.
  [[nodiscard]] bool AddQueue(const std::string& name, const std::string& ppd, const std::string& deviceFile);

  // Submits a file with lp; gives the job id, or -1 with error() set.
  int Print(const std::string& queue, const std::string& file, const std::vector<std::string>& lpArgs);

  // The job's IPP state (3 pending ... 6 stopped, 7 canceled, 8 aborted, 9 completed),
  // or -1 when the scheduler does not know it.
  int JobState(int jobId) const;

  // Waits until the job has ended (stopped by a filter's failure, canceled,
  // aborted or completed) and gives its state; -1 when it does not end
  // within a generous bound.
  int WaitJobEnd(int jobId) const;

 private:
  std::string base_;
  std::string serverRoot_;
  std::string socket_;
  std::string error_;
  pid_t pid_ = -1;
};

// Job states.
inline constexpr int kJobProcessing = 5;
inline constexpr int kJobStopped = 6;  // what CUPS makes of a job whose filter failed
inline constexpr int kJobCanceled = 7;
inline constexpr int kJobAborted = 8;
inline constexpr int kJobCompleted = 9;

void SleepMs(long ms);

}  // namespace cupsfiltertest
