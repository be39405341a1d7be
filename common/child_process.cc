// Starting programs with posix_spawn and waiting for them.
#include "common/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace process {
namespace {

bool SameName(const char* entry, const std::string& setting) {
  const size_t name = setting.find('=') == std::string::npos ? setting.size() : setting.find('=');
  return std::strncmp(entry, setting.c_str(), name) == 0 && entry[name] == '=';
}

// Our environment with the request's settings applied.
std::vector<char*> ChildEnvironment(const std::vector<std::string>& settings) {
  std::vector<char*> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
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

}  // namespace

pid_t Spawn(const SpawnRequest& request) {
  if (request.args.empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> argv;
  for (const std::string& arg : request.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env = ChildEnvironment(request.env);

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

// In the forked copy: a descriptor of ours, /dev/null or ours unchanged as
// `target`. False when it cannot be set.
bool SetDescriptor(int chosen, int target, int open_flags) {
  if (chosen == kInherit) return true;
  int fd = chosen;
  if (chosen == kDevNull) {
    fd = ::open("/dev/null", open_flags);
    if (fd < 0) return false;
  }
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

}  // namespace

pid_t ForkAndRun(const std::function<int()>& body, int stdin_fd, int stdout_fd, int stderr_fd) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (int sig : {SIGTERM, SIGCHLD, SIGPIPE}) ::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  if (::sigprocmask(SIG_SETMASK, &none, nullptr) != 0 || !SetDescriptor(stdin_fd, 0, O_RDONLY) ||
      !SetDescriptor(stdout_fd, 1, O_WRONLY) || !SetDescriptor(stderr_fd, 2, O_WRONLY)) {
    ::_exit(127);
  }
  ::_exit(body());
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

}  // namespace process
