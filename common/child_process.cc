// Starting programs with posix_spawn (or fork and exec, for a bounded
// child) and waiting for them.
#include "common/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace process {
namespace {

bool SameName(const char* entry, const std::string& setting) {
  const size_t name = setting.find('=') == std::string::npos ? setting.size() : setting.find('=');
  return std::strncmp(entry, setting.c_str(), name) == 0 && entry[name] == '=';
}

// Our environment with the request's settings applied; only the settings
// with `clean`.
std::vector<char*> ChildEnvironment(const std::vector<std::string>& settings, bool clean) {
  std::vector<char*> env;
  for (char** entry = clean ? nullptr : environ; entry != nullptr && *entry != nullptr; ++entry) {
    bool replaced = false;
    for (const std::string& setting : settings) replaced = replaced || SameName(*entry, setting);
    if (!replaced) env.push_back(*entry);
  }
  for (const std::string& setting : settings) {
    if (setting.find('=') != std::string::npos) env.push_back(const_cast<char*>(setting.c_str()));
  }
  env.push_back(nullptr);
  return env;
}

// Owns the spawn attributes and file actions.
class SpawnSetup {
 public:
  SpawnSetup() {
    error_ = posix_spawn_file_actions_init(&actions_);
    if (error_ != 0) return;
    error_ = posix_spawnattr_init(&attr_);
    if (error_ != 0) {
      posix_spawn_file_actions_destroy(&actions_);
      return;
    }
    ready_ = true;
  }
  ~SpawnSetup() {
    if (!ready_) return;
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  int error() const { return error_; }

  void Descriptor(int chosen, int target, int open_flags) {
    if (error_ != 0 || chosen == kInherit) return;
    error_ = chosen == kDevNull ? posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", open_flags, 0)
                                : posix_spawn_file_actions_adddup2(&actions_, chosen, target);
  }
  void Directory(const std::string& dir) {
    if (error_ == 0 && !dir.empty()) error_ = posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str());
  }
  void DefaultSignals() {
    if (error_ != 0) return;
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    error_ = posix_spawnattr_setsigdefault(&attr_, &defaults);
    if (error_ == 0) error_ = posix_spawnattr_setsigmask(&attr_, &none);
    if (error_ == 0) error_ = posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  pid_t Spawn(const char* program, bool search_path, char* const* argv, char* const* envp) {
    pid_t pid = -1;
    if (error_ == 0) {
      error_ = search_path ? posix_spawnp(&pid, program, &actions_, &attr_, argv, envp)
                           : posix_spawn(&pid, program, &actions_, &attr_, argv, envp);
    }
    if (error_ != 0) {
      errno = error_;
      return -1;
    }
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
  int error_ = 0;
  bool ready_ = false;
};

// In a forked copy: the signals a child starts with, as posix_spawn's
// DefaultSignals sets them. Only async-signal-safe calls.
bool ResetSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGCHLD, SIGPIPE}) {
    if (::sigaction(sig, &action, nullptr) != 0) return false;
  }
  sigset_t none;
  sigemptyset(&none);
  return ::sigprocmask(SIG_SETMASK, &none, nullptr) == 0;
}

// In a forked copy: its own process group and its death with the parent
// `parent` (which may have ended before the request took hold).
bool TakeBounds(ChildBounds bounds, pid_t parent) {
  if (bounds.own_process_group && ::setpgid(0, 0) != 0) return false;
  if (!bounds.die_with_parent) return true;
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
  return ::getppid() == parent;
}

// In the parent: the group is the child's before anyone may kill it (the
// child sets it too; whichever comes first).
void SetGroup(pid_t pid, ChildBounds bounds) {
  if (pid > 0 && bounds.own_process_group) (void)::setpgid(pid, pid);
}

// The program's path, looked up on our PATH when asked: a forked copy of a
// program with threads must not search (it may allocate).
std::string ProgramPath(const std::string& program, bool search_path) {
  if (!search_path || program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = (end > start ? dirs.substr(start, end - start) : ".") + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return program;
}

bool SetDescriptor(int chosen, int target, int dev_null);

// fork and exec for a bounded child: what posix_spawn cannot do (the death
// signal). Everything is made before the fork; the copy makes only
// async-signal-safe calls and tells a failed exec through a pipe.
pid_t ForkExec(const SpawnRequest& request, const char* program, char* const* argv, char* const* envp) {
  const bool wants_null = request.stdin_fd == kDevNull || request.stdout_fd == kDevNull || request.stderr_fd == kDevNull;
  const int dev_null = wants_null ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  int report[2];
  if ((wants_null && dev_null < 0) || ::pipe2(report, O_CLOEXEC) != 0) {
    const int error = errno;
    if (dev_null >= 0) ::close(dev_null);
    errno = error;
    return -1;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (TakeBounds(request.bounds, parent) && (!request.default_signals || ResetSignals()) &&
        SetDescriptor(request.stdin_fd, 0, dev_null) && SetDescriptor(request.stdout_fd, 1, dev_null) &&
        SetDescriptor(request.stderr_fd, 2, dev_null) && (request.cwd.empty() || ::chdir(request.cwd.c_str()) == 0)) {
      ::execve(program, argv, envp);
    }
    const int error = errno;
    [[maybe_unused]] const ssize_t told = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  const int fork_error = errno;
  SetGroup(pid, request.bounds);
  ::close(report[1]);
  if (dev_null >= 0) ::close(dev_null);
  int error = pid < 0 ? fork_error : 0;
  if (pid > 0) {
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof error)) error = 0;
  }
  ::close(report[0]);
  if (error == 0) return pid;
  if (pid > 0) (void)WaitFor(pid);
  errno = error;
  return -1;
}

}  // namespace

pid_t Spawn(const SpawnRequest& request) {
  if (request.args.empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> argv;
  for (const std::string& arg : request.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env = ChildEnvironment(request.env, request.clean_env);
  if (request.bounds.die_with_parent || request.bounds.own_process_group) {
    const std::string program = ProgramPath(request.program.empty() ? request.args[0] : request.program,
                                            request.search_path);
    return ForkExec(request, program.c_str(), argv.data(), env.data());
  }

  SpawnSetup setup;
  setup.Descriptor(request.stdin_fd, 0, O_RDONLY);
  setup.Descriptor(request.stdout_fd, 1, O_WRONLY);
  setup.Descriptor(request.stderr_fd, 2, O_WRONLY);
  setup.Directory(request.cwd);
  if (request.default_signals) setup.DefaultSignals();
  if (setup.error() != 0) {
    errno = setup.error();
    return -1;
  }
  const char* program = request.program.empty() ? argv[0] : request.program.c_str();
  return setup.Spawn(program, request.search_path, argv.data(), env.data());
}

namespace {

// In the forked copy: a descriptor of ours, /dev/null (`dev_null`, opened
// before the fork) or ours unchanged as `target`. False when it cannot be
// set.
bool SetDescriptor(int chosen, int target, int dev_null) {
  if (chosen == kInherit) return true;
  const int fd = chosen == kDevNull ? dev_null : chosen;
  if (fd < 0) return false;
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

}  // namespace

pid_t ForkAndRun(const std::function<int()>& body, int stdin_fd, int stdout_fd, int stderr_fd, ChildBounds bounds) {
  const bool wants_null = stdin_fd == kDevNull || stdout_fd == kDevNull || stderr_fd == kDevNull;
  const int dev_null = wants_null ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  if (wants_null && dev_null < 0) return -1;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) {
    const int error = errno;
    SetGroup(pid, bounds);
    if (dev_null >= 0) ::close(dev_null);
    errno = error;
    return pid;
  }
  if (!TakeBounds(bounds, parent) || !ResetSignals() || !SetDescriptor(stdin_fd, 0, dev_null) ||
      !SetDescriptor(stdout_fd, 1, dev_null) || !SetDescriptor(stderr_fd, 2, dev_null)) {
    ::_exit(127);
  }
  ::_exit(body());
}

void KillGroup(pid_t pid) {
  if (pid > 0) (void)::kill(-pid, SIGKILL);
}

int WaitFor(pid_t pid, int* signal) {
  if (signal != nullptr) *signal = 0;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return kNotRun;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (signal != nullptr && WIFSIGNALED(status)) *signal = WTERMSIG(status);
  return kKilled;
}

int RunAndWait(const SpawnRequest& request) {
  if (std::fflush(stdout) != 0) return kNotRun;
  const pid_t pid = Spawn(request);
  if (pid < 0) return kNotRun;
  return WaitFor(pid);
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  // A group it leads goes with it (no other group can have the id of a
  // child not yet reaped); a child without a group of its own is killed
  // alone.
  process::KillGroup(pid_);
  ::kill(pid_, SIGKILL);
  (void)WaitFor(pid_);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    ChildProcess old(pid_);
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

int ChildProcess::Wait() {
  if (pid_ <= 0) {
    errno = ECHILD;
    return kNotRun;
  }
  const int result = WaitFor(pid_);
  pid_ = -1;
  return result;
}

void ChildProcess::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

void ChildProcess::KillGroup() const { process::KillGroup(pid_); }

}  // namespace process
