// Starting outside programs with posix_spawn and waiting for them.
#include "papertool/run_program.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace papertool {
namespace {

// Owns spawn file actions.
class SpawnActions {
 public:
  SpawnActions() { bOk_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnActions() {
    if (bOk_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  bool ok() const { return bOk_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool bOk_ = false;
};

}  // namespace

bool RunAndWait(const RunRequest& request) {
  if (request.args.empty()) return false;
  if (std::fflush(stdout) != 0) return false;

  SpawnActions actions;
  if (!actions.ok()) return false;
  if (request.nStdoutFd >= 0 && posix_spawn_file_actions_adddup2(actions.get(), request.nStdoutFd, 1) != 0) {
    return false;
  }

  std::vector<char*> argv;
  argv.reserve(request.args.size() + 1);
  for (const std::string& arg : request.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = request.bSearchPath
               ? posix_spawnp(&pid, request.program.c_str(), actions.get(), nullptr, argv.data(), environ)
               : posix_spawn(&pid, request.program.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (rc != 0) {
    errno = rc;
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace papertool
