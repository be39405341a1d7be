// The machine's processes by their command lines, read from /proc.
#include "tests/process_scan.h"

#include <filesystem>

#include "tests/testutil.h"

namespace testutil {

// Only entries of /proc whose names are all digits are processes. The calling process is not left
// out, so it is listed too if its own command line contains `needle`.
std::vector<pid_t> ProcessesWith(const std::string& needle, const std::string& except_start) {
  std::vector<pid_t> pids;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmd = ReadFile(entry.path().string() + "/cmdline");
    // The kernel ends each argument with a NUL, so "lpd", "-F" becomes "lpd -F " with a trailing
    // blank.
    for (char& c : cmd) {
      if (c == '\0') c = ' ';
    }
    if (cmd.find(needle) == std::string::npos) continue;
    if (!except_start.empty() && cmd.starts_with(except_start)) continue;
    pids.push_back(std::stoi(name));
  }
  return pids;
}

}  // namespace testutil
