// A private DNS-SD world for tests: this process moves into network and
// mount namespaces of its own, where a pair of linked virtual interfaces
// (addresses in 127.0.0.0/8, multicast on) stands in for the LAN, /run is a
// tmpfs (avahi-daemon's fixed pid file and socket live there) and a private
// dbus-daemon with its own configuration is the system bus. avahi-daemon
// runs on it with its own avahi-daemon.conf: no chroot, root kept, only
// those interfaces. Programs reach it through Env() (DBUS_SYSTEM_BUS_ADDRESS).
// The machine's own bus, daemons and network are never touched. Needs root
// (namespaces); avahi ignores loopback interfaces, hence the pair.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/testutil.h"

namespace testutil {

class PrivateAvahi {
 public:
  // `base_dir` receives the bus socket, the configurations and the logs.
  explicit PrivateAvahi(std::string base_dir);
  ~PrivateAvahi();
  PrivateAvahi(const PrivateAvahi&) = delete;
  PrivateAvahi& operator=(const PrivateAvahi&) = delete;

  // Moves this process (and what it starts later) into the private network
  // and mount namespaces. Once per process, before any thread is started;
  // false with `*error`.
  [[nodiscard]] static bool EnterPrivateNetwork(std::string* error);

  // Starts dbus-daemon and avahi-daemon and waits until avahi answers on
  // the bus. False with error() set.
  [[nodiscard]] bool Start();
  void Stop();
  const std::string& error() const { return error_; }
  std::string host_name() const { return "labeltest.local"; }

  // "DBUS_SYSTEM_BUS_ADDRESS=..." for the programs that use this avahi.
  std::vector<std::string> Env() const;
  // Runs avahi-browse with `args` against this avahi.
  RunResult Browse(const std::vector<std::string>& args) const;
  std::string Logs() const;

 private:
  std::string base_;
  std::string error_;
  pid_t bus_pid_ = -1;
  pid_t avahi_pid_ = -1;
};

}  // namespace testutil
