// A private avahi-daemon on a private system bus.
#include "tests/private_avahi.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/child_process.h"
#include "common/file_util.h"
#include "tests/errno_text.h"
#include "tests/sleep_ms.h"

namespace testutil {
namespace {

// The "LAN": both ends of the pair in this namespace, so what one sends the
// other receives. 127.0.0.0/8 addresses on them need route_localnet, or the
// kernel drops their packets as martians.
constexpr const char* kLinkA = "lbltest0";
constexpr const char* kLinkB = "lbltest1";

// Runs `ip` with `args` and treats exit status 0 as success. On failure `*error` gets the whole
// command line followed by what the program printed, so a failing setup step names itself.
bool Ip(const std::vector<std::string>& args, std::string* error) {
  std::vector<std::string> argv = {"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult r = RunProgram("/usr/sbin/ip", argv);
  if (r.status == 0) return true;
  *error = "ip";
  for (const std::string& a : args) *error += " " + a;
  *error += ": " + r.out + r.err;
  return false;
}

// Sends SIGTERM, polls up to 100 times at 50 ms (about 5 s), then falls back to SIGKILL. The guard
// matters because kill() with pid 0 or -1 would signal a whole process group or nearly every
// process. Setting `*pid` to -1 after reaping makes a second call a no-op and keeps a reused pid
// from being signalled.
void StopChild(pid_t* pid) {
  if (*pid <= 0) return;
  ::kill(*pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(*pid, &status, WNOHANG) == *pid) {
      *pid = -1;
      return;
    }
    SleepMs(50);
  }
  ::kill(*pid, SIGKILL);
  // A blocking wait is fine after SIGKILL; it is repeated only when a signal interrupts it.
  while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
  }
  *pid = -1;
}

// Starts `args` with its output in `log`; -1 with *error.
pid_t StartLogged(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log,
                  std::string* error) {
  // O_TRUNC empties the log at each start, so text searched for in it can't come from an earlier
  // run. Both output streams go to this one descriptor.
  fileutil::UniqueFd out(::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!out.valid()) {
    *error = Errno("open " + log);
    return -1;
  }
  process::SpawnRequest request;
  request.args = args;
  request.env = env;
  request.stdin_fd = process::kDevNull;
  request.stdout_fd = out.get();
  request.stderr_fd = out.get();
  const pid_t pid = process::Spawn(request);
  if (pid < 0) *error = Errno("start " + args[0]);
  return pid;
}

// Checks without blocking whether the child has exited, and reaps it if so. The pid then becomes
// -1, so a later StopChild() leaves it alone. With no child it returns false.
bool Ended(pid_t* pid) {
  int status = 0;
  if (*pid > 0 && ::waitpid(*pid, &status, WNOHANG) == *pid) {
    *pid = -1;
    return true;
  }
  return false;
}

}  // namespace

PrivateAvahi::PrivateAvahi(std::string base_dir) : base_(std::move(base_dir)) {}

PrivateAvahi::~PrivateAvahi() { Stop(); }

bool PrivateAvahi::EnterPrivateNetwork(std::string* error) {
  // unshare() moves only the calling thread into the new namespaces; threads already running would
  // stay in the old ones.
  if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
    *error = Errno("unshare(CLONE_NEWNET | CLONE_NEWNS)");
    return false;
  }
  // Nothing mounted from here on may reach the machine's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    *error = Errno("mount --make-rprivate /");
    return false;
  }
  if (::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) {
    *error = Errno("mount tmpfs /run");
    return false;
  }
  // The fresh tmpfs hides everything that was in /run, so this directory has to be made anew.
  MakeDirs("/run/avahi-daemon");
  // A new network namespace has only a loopback interface, and that one is down. The || stops at
  // the first failing command, whose message stays in `*error`.
  if (!Ip({"link", "set", "lo", "up"}, error) ||
      !Ip({"link", "add", kLinkA, "type", "veth", "peer", "name", kLinkB}, error)) {
    return false;
  }
  // This has to follow the creation of the pair: the conf directory of an interface exists only
  // once the interface does.
  for (const std::string& conf : {std::string("all"), std::string(kLinkA), std::string(kLinkB)}) {
    const std::string path = "/proc/sys/net/ipv4/conf/" + conf + "/route_localnet";
    fileutil::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.valid() || !fileutil::WriteAll(fd.get(), "1\n")) {
      *error = Errno("write " + path);
      return false;
    }
  }
  return Ip({"addr", "add", "127.0.1.1/24", "dev", kLinkA}, error) &&
         Ip({"addr", "add", "127.0.2.1/24", "dev", kLinkB}, error) &&
         Ip({"link", "set", kLinkA, "multicast", "on", "up"}, error) &&
         Ip({"link", "set", kLinkB, "multicast", "on", "up"}, error);
}

// The path has to stay the same as the <listen> address that Start() writes into bus.conf.
std::vector<std::string> PrivateAvahi::Env() const {
  return {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + base_ + "/system_bus_socket"};
}

bool PrivateAvahi::Start() {
  // Daemons of an earlier Start() have to end before their files are removed. Removing the tree
  // also clears an old socket file, which the wait below would otherwise take for the new bus.
  Stop();
  RemoveTree(base_);
  MakeDirs(base_);
  // A system-like bus that lets its few clients own and call anything.
  WriteFile(base_ + "/bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>system</type>\n"
            "  <listen>unix:path=" + base_ + "/system_bus_socket</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow user=\"*\"/>\n"
            "    <allow own=\"*\"/>\n"
            "    <allow send_destination=\"*\"/>\n"
            "    <allow receive_sender=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n");
  WriteFile(base_ + "/avahi-daemon.conf",
            "[server]\n"
            "host-name=labeltest\n"
            "domain-name=local\n"
            "use-ipv4=yes\n"
            "use-ipv6=no\n"
            "allow-interfaces=" + std::string(kLinkA) + "," + kLinkB + "\n"
            "enable-dbus=yes\n"
            "[wide-area]\n"
            "enable-wide-area=no\n"
            "[publish]\n"
            "publish-hinfo=no\n"
            "publish-workstation=no\n");
  // --nofork keeps dbus-daemon our direct child, so bus_pid_ is the process that Ended() and
  // StopChild() can wait for.
  bus_pid_ = StartLogged({"/usr/bin/dbus-daemon", "--config-file=" + base_ + "/bus.conf", "--nofork", "--nopidfile"}, {},
                         base_ + "/dbus.log", &error_);
  if (bus_pid_ < 0) return false;
  // The bus needs its socket before avahi-daemon can connect, so this polls for the file up to 100
  // times at 50 ms. Each round also looks for an early exit, which ends the wait at once with the
  // logs in error_.
  for (int i = 0; i < 100 && !FileExists(base_ + "/system_bus_socket"); ++i) {
    if (Ended(&bus_pid_)) {
      error_ = "dbus-daemon ended at once: " + Logs();
      return false;
    }
    SleepMs(50);
  }
  // Without a daemonize option avahi-daemon stays in the foreground as our child. Env() points it
  // at the private bus instead of the machine's.
  avahi_pid_ = StartLogged({"/usr/sbin/avahi-daemon", "-f", base_ + "/avahi-daemon.conf", "--no-drop-root",
                            "--no-chroot", "--no-rlimits"},
                           Env(), base_ + "/avahi.log", &error_);
  if (avahi_pid_ < 0) return false;
  // Ready once it has its host name on both interfaces: the log says so.
  for (int i = 0; i < 200; ++i) {
    // The log is read before the exit check, and up to 200 rounds at 50 ms give the daemon about
    // 10 s.
    if (ReadFile(base_ + "/avahi.log").find("Server startup complete.") != std::string::npos) return true;
    if (Ended(&avahi_pid_)) {
      error_ = "avahi-daemon ended at once: " + Logs();
      return false;
    }
    SleepMs(50);
  }
  error_ = "avahi-daemon did not start: " + Logs();
  Stop();
  return false;
}

void PrivateAvahi::Stop() {
  // avahi-daemon goes first because it is a client of the bus.
  StopChild(&avahi_pid_);
  StopChild(&bus_pid_);
}

RunResult PrivateAvahi::Browse(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"avahi-browse"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  options.env = Env();
  return RunProgram("/usr/bin/avahi-browse", argv, options);
}

// Reads both files afresh at each call. It still works after Stop(), which leaves base_ in place;
// the next Start() deletes the old logs.
std::string PrivateAvahi::Logs() const {
  return "--- dbus-daemon\n" + ReadFile(base_ + "/dbus.log") + "--- avahi-daemon\n" + ReadFile(base_ + "/avahi.log");
}

}  // namespace testutil
