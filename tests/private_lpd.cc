// A private LPRng lpd for tests.
#include "tests/private_lpd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/child_process.h"
#include "common/file_util.h"
#include "tests/dir_search.h"
#include "tests/errno_text.h"
#include "tests/free_port.h"
#include "tests/sleep_ms.h"

namespace testutil {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

}  // namespace

PrivateLpd::PrivateLpd(std::string lprng_root, std::string base_dir)
    : root_(std::move(lprng_root)), base_(std::move(base_dir)) {}

PrivateLpd::~PrivateLpd() { Stop(); }

bool PrivateLpd::EnterPrivateEtc(const std::string& scratch_dir, std::string* error) {
  if (::unshare(CLONE_NEWNS) != 0) {
    *error = Errno("unshare(CLONE_NEWNS)");
    return false;
  }
  // Nothing mounted from here on may reach the machine's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    *error = Errno("mount --make-rprivate /");
    return false;
  }
  MakeDirs(scratch_dir);
  if (::mount("tmpfs", scratch_dir.c_str(), "tmpfs", 0, "mode=0755") != 0) {
    *error = Errno("mount tmpfs " + scratch_dir);
    return false;
  }
  const std::string upper = scratch_dir + "/upper", work = scratch_dir + "/work";
  MakeDirs(upper);
  MakeDirs(work);
  const std::string options = "lowerdir=/etc,upperdir=" + upper + ",workdir=" + work;
  if (::mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0) {
    *error = Errno("mount overlay /etc");
    return false;
  }
  MakeDirs("/etc/lprng");
  return true;
}

bool PrivateLpd::Answers() const {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr = Loopback(port_);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

bool PrivateLpd::Start(const std::string& printcap) {
  Stop();
  RemoveTree(base_);
  MakeDirs(spool_dir());
  port_ = FreeLoopbackPort();
  if (port_ <= 0) {
    error_ = Errno("no free loopback port");
    return false;
  }
  const std::string port = std::to_string(port_);
  WriteFile("/etc/lprng/lpd.conf",
            "printcap_path=" + base_ + "/printcap\n"
            "lpd_printcap_path=" + base_ + "/printcap\n"
            "lockfile=" + base_ + "/lpd.lock\n"
            "perms_path=/etc/lprng/lpd.perms\n"
            "unix_socket_path=off\n"
            "lpd_listen_port=127.0.0.1%" + port + "\n"
            "lpd_port=" + port + "\n"
            // lpd answers lpq from a cache that it refreshes only when the
            // status files change more than two seconds after the cached
            // answer: a server that finished just after it would stay
            // "active" in every later answer.
            "lpq_status_cached=0\n");
  // The package's own permissions: jobs from this host only.
  WriteFile("/etc/lprng/lpd.perms", ReadFile(root_ + "/etc/lprng/lpd.perms"));
  std::string text = printcap;
  for (size_t at; (at = text.find("%SPOOL%")) != std::string::npos;) text.replace(at, 7, spool_dir());
  WriteFile(base_ + "/printcap", text);
  LetOthersPass(spool_dir(), base_);

  RunResult check = RunProgram(root_ + "/usr/sbin/checkpc", {"checkpc", "-f"});
  if (check.status != 0) {
    error_ = "checkpc -f failed: " + check.out + check.err;
    return false;
  }

  const std::string log = base_ + "/lpd.log";
  const std::string lpd = root_ + "/usr/sbin/lpd";
  fileutil::UniqueFd out(::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!out.valid()) {
    error_ = Errno("open " + log);
    return false;
  }
  process::SpawnRequest request;
  request.args = {lpd, "-F"};
  request.stdin_fd = process::kDevNull;
  request.stdout_fd = out.get();
  request.stderr_fd = out.get();
  pid_ = process::Spawn(request);
  if (pid_ < 0) {
    error_ = Errno("start " + lpd);
    return false;
  }
  for (int i = 0; i < 200; ++i) {
    if (Answers()) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "lpd ended at once: " + ReadFile(log);
      return false;
    }
    SleepMs(50);
  }
  error_ = "lpd does not answer on port " + port + ": " + ReadFile(log);
  Stop();
  return false;
}

void PrivateLpd::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    SleepMs(50);
  }
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

RunResult PrivateLpd::Client(const std::string& name, const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {name};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  options.env = {"PRINTER", "LPD_CONF"};
  return RunProgram(root_ + "/usr/bin/" + name, argv, options);
}

bool PrivateLpd::WaitIdle(const std::string& queue) const {
  for (int i = 0; i < 600; ++i) {
    RunResult q = Client("lpq", {"-P" + queue});
    // lpq names a running server or unspooler by its pid; with no job file
    // left in the spool it prints no server line at all, so the absence of
    // an active one is what counts, not the words "no server active".
    if (q.status == 0 && q.out.find("no printable jobs in queue") != std::string::npos &&
        q.out.find("Server: pid") == std::string::npos && q.out.find("Unspooler: pid") == std::string::npos) {
      return true;
    }
    SleepMs(100);
  }
  return false;
}

}  // namespace testutil
