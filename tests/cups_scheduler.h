// A private CUPS scheduler for tests: its own configuration, spool, cache,
// state, logs and Unix socket, no TCP listener, ended jobs kept in the
// history. Clients reach it through the settings of Env(); the machine's own
// scheduler and /etc/cups are never touched.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/testutil.h"

namespace testutil {

class CupsScheduler {
 public:
  // `base_dir` receives the spool, cache, state, logs, socket, HOME, TempDir
  // and any ServerBin; `server_root` is the scheduler's ServerRoot, whose
  // ppd/ holds the queues' PPD files. Both are emptied by Start().
  CupsScheduler(std::string base_dir, std::string server_root);
  ~CupsScheduler();
  CupsScheduler(const CupsScheduler&) = delete;
  CupsScheduler& operator=(const CupsScheduler&) = delete;

  // Starts the scheduler and waits until it answers. On failure gives false
  // and error() says why.
  [[nodiscard]] bool Start();
  // The same with a ServerBin of its own: `filters` (paths) are copied into
  // its filter/ and the system's backend, daemon and notifier programs are
  // linked beside, so the scheduler runs the filters under test.
  [[nodiscard]] bool StartWithFilters(const std::vector<std::string>& filters);
  void Stop();
  // The LogLevel of the next Start() ("warn" by default; "info" logs the
  // filters' INFO: lines).
  void set_log_level(std::string level) { log_level_ = std::move(level); }
  // Lines added to cupsd.conf at the next Start() (e.g. a TCP Listen line
  // for a scheduler that shares its queues with another one).
  void set_extra_conf(std::string lines) { extra_conf_ = std::move(lines); }
  bool running() const { return pid_ > 0; }
  const std::string& error() const { return error_; }

  const std::string& socket_path() const { return socket_; }
  const std::string& server_root() const { return server_root_; }
  std::string ppd_dir() const { return server_root_ + "/ppd"; }
  std::string error_log() const { return base_ + "/log/error_log"; }
  // The scheduler's TempDir, where filters run as lp write their files.
  std::string temp_dir() const { return base_ + "/tmp"; }
  const std::string& base_dir() const { return base_; }

  // CUPS_SERVER, CUPS_SERVERROOT (the private ServerRoot) and HOME, for
  // RunOptions::env of every program that talks to this scheduler.
  std::vector<std::string> Env() const;

  // Runs a client program (looked up on PATH) against this scheduler.
  // `extra_env` comes on top of Env().
  RunResult RunClient(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {}) const;

  // Adds an enabled queue with the given PPD and device URI ("file:///dev/null"
  // works: FileDevice is allowed). Gives false with error() set.
  [[nodiscard]] bool AddQueue(const std::string& name, const std::string& ppd_path,
                              const std::string& device_uri = "file:///dev/null");

 private:
  bool Answers() const;
  bool StartWith(const std::vector<std::string>* filters);

  std::string base_;
  std::string server_root_;
  std::string socket_;
  std::string error_;
  std::string log_level_ = "warn";
  std::string extra_conf_;
  pid_t pid_ = -1;
};

}  // namespace testutil
