// Owners of descriptors and streams, whole writes, safe file creation.
#include "common/file_util.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace fileutil {

// Descriptors and streams are closed through owners, bytes are moved in loops that hide short
// transfers, and new files are created exclusively. Resetting an owner discards the result of
// closing, so a caller that needs it calls Close first, after which the owner is empty and its
// destructor does nothing.
void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool UniqueFd::Close() {
  if (fd_ < 0) return true;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0;
}

void UniqueFile::Reset(std::FILE* fp) {
  if (fp_ != nullptr) std::fclose(fp_);
  fp_ = fp;
}

bool UniqueFile::Close() {
  if (fp_ == nullptr) return true;
  int rc = std::fclose(fp_);
  fp_ = nullptr;
  return rc == 0;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Without this exit a write that returns 0 would loop forever; errno is set here because write
    // reports no error itself.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

ssize_t ReadFull(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, p + got, size - got);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

int CreatePrivateFile(const char* path, int flags, int dir_fd) {
  return ::openat(dir_fd, path, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int CreateFreshFile(const char* path, int flags, mode_t mode) {
  // A missing name is fine, since removal only clears the way.
  if (::unlink(path) != 0 && errno != ENOENT) return -1;
  // If something reappears at the name after the unlink, O_EXCL makes this fail with EEXIST.
  return ::open(path, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace fileutil
