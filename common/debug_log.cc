// The debug log and the silent trace hook.
#include "common/debug_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/file_util.h"

namespace tzstore {
namespace {

// Formatted lines are appended to one file whose path, descriptor and failure flags sit in a
// single process-wide state. Setting a path only stores it and clears the flags; the next log call
// opens the file and later calls reuse the descriptor. A failed open stops further attempts until
// a path is set again, while a failed write only silences repeated notices.
struct LogState {
  std::string path;
  fileutil::UniqueFd fd;
  bool open_failed = false;
  bool write_failed = false;
};

LogState& Log() {
  static LogState state;
  return state;
}

}  // namespace

void SetDebugLogPath(const char* path) {
  LogState& log = Log();
  log.path = path != nullptr ? path : "";
  log.fd.Reset();
  log.open_failed = false;
  log.write_failed = false;
}

int DebugLog(const char* format, ...) {
  LogState& log = Log();
  if (log.path.empty() || log.open_failed) return 0;

  if (!log.fd.valid()) {
    log.fd.Reset(::open(log.path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!log.fd.valid()) {
      log.open_failed = true;
      std::fprintf(stderr, "\n!!! log file open error.!!! [%s]\n", log.path.c_str());
      return 0;
    }
  }

  char line[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return 0;
  // vsnprintf returns the length before truncation: a 2000-character line gives n = 2000, but only
  // 1023 characters fit ahead of the terminating null.
  size_t len = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;

  // One write per line, so lines of processes appending at once stay whole.
  if (!fileutil::WriteAll(log.fd.get(), line, len)) {
    if (!log.write_failed) std::fprintf(stderr, "\n!!! log file write error.!!! [%s]\n", log.path.c_str());
    log.write_failed = true;
    return 0;
  }
  return static_cast<int>(len);
}

int DebugTrace(const char*, ...) { return 0; }

}  // namespace tzstore
