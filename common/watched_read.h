// Reading a child's output without ever blocking for good: its data pipe
// and its message pipe are polled a tenth of a second at a time, and
// between polls the caller's check may stop the reading (a cancelled job,
// a page past its time limit). What the child says on its message pipe is
// kept up to a limit; the rest is read and dropped, so a child that talks
// without end can neither block on a full pipe nor fill memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace process {

struct WatchedPipes {
  int data_fd = -1;
  int message_fd = -1;  // -1 for none
  size_t message_limit = 4096;
};

enum class ReadEnd {
  kEnded,    // both pipes reached their ends
  kStopped,  // `stop` said so
  kRefused,  // `take` gave false
  kFailed,   // poll or read failed (errno says why)
};

// Reads until the data pipe ends (and the message pipe, if any), `take`
// refuses a piece or `stop` gives true. *messages receives the kept
// messages.
ReadEnd ReadWatched(const WatchedPipes& pipes, const std::function<bool(const char* data, size_t size)>& take,
                    const std::function<bool()>& stop, std::string* messages);

}  // namespace process
