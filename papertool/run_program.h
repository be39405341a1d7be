// Starting an outside program with an argument vector (never through a
// shell), waiting for it and telling how it ended.
#pragma once

#include <string>
#include <vector>

namespace papertool {

struct RunRequest {
  std::string program;             // a path, or a bare name looked up on PATH
  std::vector<std::string> args;   // argv[0] first
  bool searchPath = false;         // look the program up on PATH
  int stdoutFd = -1;               // the child's standard output, -1 to share ours
  int stderrFd = -1;               // the child's standard error, -1 to share ours
  std::vector<std::string> extraEnv;  // "NAME=value" set on top of ours
};

// How a run ended: kNotRun when the program could not be started or waited
// for (errno says why), kKilled when a signal ended it, otherwise its exit
// status.
inline constexpr int kNotRun = -1;
inline constexpr int kKilled = -2;

// Flushes our standard output first so that the child's output follows ours
// in order.
[[nodiscard]] int RunAndWaitStatus(const RunRequest& request);

// True only when the program started and exited with status 0.
[[nodiscard]] inline bool RunAndWait(const RunRequest& request) { return RunAndWaitStatus(request) == 0; }

}  // namespace papertool
