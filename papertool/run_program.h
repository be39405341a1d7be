// Starting an outside program with an argument vector (never through a
// shell), waiting for it and telling whether it succeeded.
#pragma once

#include <string>
#include <vector>

namespace papertool {

struct RunRequest {
  std::string program;             // a path, or a bare name looked up on PATH
  std::vector<std::string> args;   // argv[0] first
  bool bSearchPath = false;        // look the program up on PATH
  int nStdoutFd = -1;              // the child's standard output, -1 to share ours
};

// Flushes our standard output first so that the child's output follows ours
// in order. True only when the program started and exited with status 0.
[[nodiscard]] bool RunAndWait(const RunRequest& request);

}  // namespace papertool
