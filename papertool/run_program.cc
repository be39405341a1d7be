// Starting outside programs with posix_spawn and waiting for them.
#include "papertool/run_program.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Spawns a program with redirected streams and an edited environment, blocks until it ends and
// folds the outcome into one int. RunAndWaitStatus builds the file actions, argv and environment
// before spawning, so a failure there returns with no child to reap. The argv and the added
// environment entries are pointers into the request's strings, so the request must stay unchanged
// until the spawn call returns.
extern char** environ;

namespace papertool {
namespace {

// Owns spawn file actions.
class SpawnActions {
 public:
  SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

// Compares up to and including the '=', so "LC_ALL=C" matches on the seven characters "LC_ALL="
// and not on a longer name that starts the same. A setting without '=' replaces nothing.
bool SameName(const char* entry, const std::string& setting) {
  size_t eq = setting.find('=');
  return eq != std::string::npos && std::strncmp(entry, setting.c_str(), eq + 1) == 0;
}

// Our environment with the extra settings replacing variables of the same
// name.
std::vector<char*> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<char*> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    bool replaced = false;
    for (const std::string& setting : extra) replaced = replaced || SameName(*entry, setting);
    if (!replaced) env.push_back(*entry);
  }
  for (const std::string& setting : extra) env.push_back(const_cast<char*>(setting.c_str()));
  env.push_back(nullptr);
  return env;
}

}  // namespace

int RunAndWaitStatus(const RunRequest& request) {
  if (request.args.empty()) {
    errno = EINVAL;
    return kNotRun;
  }
  if (std::fflush(stdout) != 0) return kNotRun;

  SpawnActions actions;
  if (!actions.ok()) return kNotRun;
  if (request.stdoutFd >= 0 && posix_spawn_file_actions_adddup2(actions.get(), request.stdoutFd, 1) != 0) {
    return kNotRun;
  }
  // Runs after the stdout action, so a stderrFd of 1 would follow the child's redirected output.
  if (request.stderrFd >= 0 && posix_spawn_file_actions_adddup2(actions.get(), request.stderrFd, 2) != 0) {
    return kNotRun;
  }

  std::vector<char*> argv;
  argv.reserve(request.args.size() + 1);
  for (const std::string& arg : request.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env = ChildEnvironment(request.extraEnv);

  pid_t pid = -1;
  int rc = request.searchPath
               ? posix_spawnp(&pid, request.program.c_str(), actions.get(), nullptr, argv.data(), env.data())
               : posix_spawn(&pid, request.program.c_str(), actions.get(), nullptr, argv.data(), env.data());
  if (rc != 0) {
    // The spawn functions return the error number, while callers look for it in errno.
    errno = rc;
    return kNotRun;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return kNotRun;
  }
  // Exit statuses are never negative, so kNotRun and kKilled cannot be mistaken for one.
  return WIFEXITED(status) ? WEXITSTATUS(status) : kKilled;
}

}  // namespace papertool
