// The copy replay file.
#include "filter/replay_file.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/file_util.h"

namespace labelfilter {

int CreateTempFile(const char* default_dir, char* path, size_t size) {
  // An empty TMPDIR counts as not set: it would put the file in "/".
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = default_dir;
  if (size < 2) return -1;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    // Eight hex digits of seconds and five of microseconds, enough for 999999 = 0xF423F. A name
    // already taken gives EEXIST, and the next attempt reads the clock again.
    std::snprintf(path, size - 1, "%s/%08lx%05lx", dir, static_cast<unsigned long>(tv.tv_sec),
                  static_cast<unsigned long>(tv.tv_usec));
    const int fd = fileutil::CreatePrivateFile(path, O_RDWR);
    if (fd >= 0) return fd;
    // Other errors, such as a missing directory, would not pass with a new name, so they end the
    // attempts.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool ReplayFile::Create(const char* default_dir) {
  fd_ = CreateTempFile(default_dir, path_, sizeof path_);
  if (fd_ < 0) {
    // The spelling is the message's own (kept for compatibility).
    std::fputs("ERROR: Unable to create a temporay file\n", stderr);
    return false;
  }
  return true;
}

void ReplayFile::Rewind() {
  if (fd_ >= 0) (void)::lseek(fd_, 0, SEEK_SET);
}

void ReplayFile::Record(const uint8_t* rows, size_t bytes) {
  // Without a file this does nothing, so a single copy needs no special case. After a failed
  // write, Close resets the descriptor: the first copy carries on, and Replay refuses the later
  // ones.
  if (fd_ < 0 || fileutil::WriteAll(fd_, rows, bytes)) return;
  std::fputs("ERROR: Writing raster data to temporary file failed,just ONE copy will be printed!\n", stderr);
  Close();
}

bool ReplayFile::Replay(uint8_t* rows, size_t bytes, bool (*stop)()) {
  if (fd_ < 0) return false;
  size_t got = 0;
  while (got < bytes) {
    const ssize_t r = ::read(fd_, rows + got, bytes - got);
    if (r < 0 && (errno == EINTR || errno == EAGAIN) && !stop()) continue;
    // End of file counts as failure too, because a band must be filled completely. Stop is asked
    // again here so that a job being ended prints no error.
    if (r <= 0) {
      if (!stop()) std::fputs("ERROR: Reading raster data from temporary file failed!\n", stderr);
      return false;
    }
    got += static_cast<size_t>(r);
  }
  return true;
}

void ReplayFile::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_);
  // Resetting the descriptor makes a second Close harmless and turns Record and Rewind into
  // no-ops.
  fd_ = -1;
}

}  // namespace labelfilter
