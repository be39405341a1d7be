// The printing tests' view of the private CUPS scheduler (tests/cups_scheduler.h)
// started with the filter under test in a ServerBin of its own: queues that
// print into a file, job submission with lp, and job states read over IPP.
#pragma once

#include <string>
#include <vector>

#include "tests/cups_scheduler.h"
#include "tests/testutil.h"

namespace testutil {

class PrintServer {
 public:
  // `base` receives the spool, cache, state, logs, socket, HOME, TempDir and
  // ServerBin; `server_root` is the ServerRoot (its ppd/ holds the queues'
  // PPDs). Start() empties both.
  PrintServer(std::string base, std::string server_root) : sched_(std::move(base), std::move(server_root)) {}

  // Starts the scheduler with `filters` (paths) as its filters.
  [[nodiscard]] bool Start(const std::vector<std::string>& filters) { return sched_.StartWithFilters(filters); }
  // Starts the scheduler with the system's filters and backends only (for
  // queues whose PPD CUPS makes itself, such as IPP Everywhere ones).
  [[nodiscard]] bool StartWithSystemFilters() { return sched_.Start(); }
  void Stop() { sched_.Stop(); }
  void SetLogLevel(std::string level) { sched_.set_log_level(std::move(level)); }
  void SetExtraConf(std::string lines) { sched_.set_extra_conf(std::move(lines)); }
  const std::string& socket_path() const { return sched_.socket_path(); }
  const std::string& server_root() const { return sched_.server_root(); }
  const std::string& error() const { return error_.empty() ? sched_.error() : error_; }

  std::vector<std::string> Env() const { return sched_.Env(); }
  std::string temp_dir() const { return sched_.temp_dir(); }
  std::string error_log() const { return sched_.error_log(); }
  const std::string& base() const { return sched_.base_dir(); }

  RunResult RunClient(const std::vector<std::string>& argv) const { return sched_.RunClient(argv); }

  // Adds an enabled queue with lpadmin's arguments after "-p name -E".
  [[nodiscard]] bool AddQueueWith(const std::string& name, const std::vector<std::string>& lpadmin_args);

  // Adds an enabled queue printing into the file `device_file`.
  [[nodiscard]] bool AddQueue(const std::string& name, const std::string& ppd, const std::string& device_file) {
    return sched_.AddQueue(name, ppd, "file://" + device_file);
  }

  // Submits a file with lp; gives the job id, or -1 with error() set.
  int Print(const std::string& queue, const std::string& file, const std::vector<std::string>& lp_args);

  // The jobs the scheduler knows, newest last.
  std::vector<int> Jobs() const;

  // The job's IPP state (3 pending ... 6 stopped, 7 canceled, 8 aborted, 9 completed),
  // or -1 when the scheduler does not know it.
  int JobState(int job_id) const;

  // The job's job-impressions-completed, or -1.
  int JobImpressions(int job_id) const;

  // Waits until the job has ended (stopped by a filter's failure, canceled,
  // aborted or completed) and gives its state; -1 when it does not end
  // within a generous bound.
  int WaitJobEnd(int job_id) const;

 private:
  CupsScheduler sched_;
  std::string error_;
};

// Job states.
inline constexpr int kJobProcessing = 5;
inline constexpr int kJobStopped = 6;  // what CUPS makes of a job whose filter failed
inline constexpr int kJobCanceled = 7;
inline constexpr int kJobAborted = 8;
inline constexpr int kJobCompleted = 9;

}  // namespace testutil
