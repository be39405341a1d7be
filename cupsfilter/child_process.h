// Starting the filter's two helpers, Ghostscript and labelfilter, with an
// argument vector (never a shell) and chosen standard descriptors.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace cupsfilter {

struct SpawnRequest {
  std::vector<std::string> args;  // args[0] is the program: a path, or a name looked up on PATH
  bool searchPath = false;
  int stdinFd = -1;  // -1: /dev/null
  int stdoutFd = 1;
  int stderrFd = 2;
  std::vector<std::string> env;  // "KEY=VALUE" set on top of our environment
};

// Starts the program with SIGTERM, SIGCHLD and SIGPIPE at their defaults and
// no signal blocked. Gives its process id, or -1 with errno set.
[[nodiscard]] pid_t SpawnChild(const SpawnRequest& request);

}  // namespace cupsfilter
