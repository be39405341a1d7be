// Starting helper programs with posix_spawn.
#include "cupsfilter/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Starts a helper from a SpawnRequest: it builds the argument and environment vectors, describes
// the child's descriptors and signal state, and passes it all to posix_spawn or posix_spawnp.
// SpawnChild works on its own copies of the strings, since the vectors only point into them, and
// those copies live until the call returns. After the two init calls a single rc runs through the
// steps, each skipped once one has failed, so the first error is the one reported.
extern char** environ;

namespace cupsfilter {
namespace {

// Our environment with the request's variables replacing those of the same
// name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry(*e);
    // Without a "=" find gives npos, and the whole entry counts as the key.
    const std::string key = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) {
      if (x.substr(0, x.find('=')) == key) replaced = true;
    }
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The result points into `words`, which must outlive it unchanged; the closing nullptr marks the
// vector's end for the spawn call.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> ptrs;
  for (std::string& w : words) ptrs.push_back(w.data());
  ptrs.push_back(nullptr);
  return ptrs;
}

}  // namespace

pid_t SpawnChild(const SpawnRequest& request) {
  if (request.args.empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<std::string> args = request.args;
  std::vector<std::string> env = MergedEnvironment(request.env);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  int rc = posix_spawn_file_actions_init(&actions);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  rc = posix_spawnattr_init(&attr);
  if (rc != 0) {
    posix_spawn_file_actions_destroy(&actions);
    errno = rc;
    return -1;
  }

  if (request.stdinFd >= 0) {
    rc = posix_spawn_file_actions_adddup2(&actions, request.stdinFd, 0);
  } else {
    rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  // The child carries these out in the order added, so a stderrFd of 1 means the standard output
  // just set up here.
  if (rc == 0 && request.stdoutFd != 1) rc = posix_spawn_file_actions_adddup2(&actions, request.stdoutFd, 1);
  if (rc == 0 && request.stderrFd != 2) rc = posix_spawn_file_actions_adddup2(&actions, request.stderrFd, 2);

  // An ignored signal stays ignored across exec, so without this a helper would inherit the
  // SIGPIPE setting of InstallJobSignals.
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &defaults);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
  if (rc == 0) rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  if (rc == 0) {
    rc = request.searchPath ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data())
                            : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The spawn functions return the error number; errno is set after the destroy calls so that they
  // cannot overwrite it.
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return pid;
}

}  // namespace cupsfilter
