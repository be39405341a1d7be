// A private LPRng lpd for tests: Debian's lpd, lpr, lpq and checkpc taken out
// of the lprng package into the build tree (never installed, as lprng
// conflicts with the CUPS clients), its own printcap and spool directories,
// a loopback port of its own. LPRng reads only /etc/lprng/lpd.conf, so the
// test process moves into a mount namespace of its own where /etc is an
// overlay whose changes live in a tmpfs: the machine's /etc is never written.
// Needs root (for the namespace); lpd drops to the user "daemon" as it does
// when installed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/testutil.h"

namespace testutil {

class PrivateLpd {
 public:
  // `lprng_root` holds the package's usr/sbin and usr/bin; `base_dir`
  // receives the printcap, the spool directories and the log and is
  // emptied by Start().
  PrivateLpd(std::string lprng_root, std::string base_dir);
  ~PrivateLpd();
  PrivateLpd(const PrivateLpd&) = delete;
  PrivateLpd& operator=(const PrivateLpd&) = delete;

  // Moves this process (and what it starts later) into a mount namespace
  // with a private, writable /etc. Once per process; false with `*error`.
  [[nodiscard]] static bool EnterPrivateEtc(const std::string& scratch_dir, std::string* error);

  // Writes the configuration and `printcap` (entries with "%SPOOL%" for
  // base_dir/spool), has checkpc make the spool directories, starts lpd and
  // waits until it answers. False with error() set.
  [[nodiscard]] bool Start(const std::string& printcap);
  void Stop();
  const std::string& error() const { return error_; }
  const std::string& base_dir() const { return base_; }
  std::string spool_dir() const { return base_ + "/spool"; }
  int port() const { return port_; }

  // Runs an LPRng client (usr/bin/lpr, lpq, ...) of the package.
  RunResult Client(const std::string& name, const std::vector<std::string>& args) const;
  // Waits (bounded) until `queue` has no job left to print and no server
  // active; false on timeout.
  [[nodiscard]] bool WaitIdle(const std::string& queue) const;

 private:
  bool Answers() const;

  std::string root_;
  std::string base_;
  std::string error_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace testutil
