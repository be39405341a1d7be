// A poll loop over a child's data and message pipes.
#include "common/watched_read.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace process {
namespace {

// A tenth of a second: a cancel is seen well within a second.
constexpr int kTickMs = 100;

// Reads what is there; false at the pipe's end or on an error other than
// an interruption (errno kept).
bool ReadSome(int fd, char* buffer, size_t size, ssize_t* got) {
  do {
    *got = ::read(fd, buffer, size);
  } while (*got < 0 && errno == EINTR);
  return *got > 0;
}

}  // namespace

ReadEnd ReadWatched(const WatchedPipes& pipes, const std::function<bool(const char* data, size_t size)>& take,
                    const std::function<bool()>& stop, std::string* messages) {
  std::vector<char> storage(65536);
  char* buffer = storage.data();
  const size_t size = storage.size();
  bool data_open = pipes.data_fd >= 0, message_open = pipes.message_fd >= 0;
  while (data_open || message_open) {
    if (stop()) return ReadEnd::kStopped;
    pollfd fds[2] = {{data_open ? pipes.data_fd : -1, POLLIN, 0}, {message_open ? pipes.message_fd : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 2, kTickMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return ReadEnd::kFailed;
    ssize_t got = 0;
    if (fds[1].revents != 0) {
      message_open = ReadSome(pipes.message_fd, buffer, size, &got);
      if (got < 0) return ReadEnd::kFailed;
      const size_t room = pipes.message_limit > messages->size() ? pipes.message_limit - messages->size() : 0;
      if (got > 0) messages->append(buffer, std::min(room, static_cast<size_t>(got)));
    }
    if (fds[0].revents != 0) {
      data_open = ReadSome(pipes.data_fd, buffer, size, &got);
      if (got < 0) return ReadEnd::kFailed;
      if (got > 0 && !take(buffer, static_cast<size_t>(got))) return ReadEnd::kRefused;
    }
  }
  return ReadEnd::kEnded;
}

}  // namespace process
