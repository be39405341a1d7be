// Owners of descriptors and streams, whole writes, and the safe creation of
// files under shared directories such as /tmp and /var/tmp.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <fcntl.h>
#include <sys/types.h>

namespace fileutil {

// Owns a descriptor; closes it on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1);
  // Closes now and reports whether close succeeded (a deferred write error
  // shows up here).
  [[nodiscard]] bool Close();

 private:
  int fd_ = -1;
};

// Owns a C stream; closes it on destruction.
class UniqueFile {
 public:
  UniqueFile() = default;
  explicit UniqueFile(std::FILE* fp) : fp_(fp) {}
  ~UniqueFile() { Reset(); }
  UniqueFile(UniqueFile&& other) noexcept : fp_(other.Release()) {}
  UniqueFile& operator=(UniqueFile&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFile(const UniqueFile&) = delete;
  UniqueFile& operator=(const UniqueFile&) = delete;

  std::FILE* get() const { return fp_; }
  explicit operator bool() const { return fp_ != nullptr; }
  std::FILE* Release() {
    std::FILE* fp = fp_;
    fp_ = nullptr;
    return fp;
  }
  void Reset(std::FILE* fp = nullptr);
  [[nodiscard]] bool Close();

 private:
  std::FILE* fp_ = nullptr;
};

// Writes all bytes, continuing short writes and retrying EINTR. A write that
// makes no progress is an error. Returns true when everything was written.
[[nodiscard]] bool WriteAll(int fd, const void* data, size_t size);
[[nodiscard]] inline bool WriteAll(int fd, std::string_view data) { return WriteAll(fd, data.data(), data.size()); }

// Reads up to `size` bytes, continuing short reads until end of file; retries
// EINTR. Returns the number of bytes read, or -1 on an error.
[[nodiscard]] ssize_t ReadFull(int fd, void* data, size_t size);

// Creates a new file for the caller alone (mode 0600): never an existing
// file, never through a symbolic link. `flags` adds to
// O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC (give O_WRONLY or O_RDWR); `dir_fd` is
// a directory the name is relative to, or AT_FDCWD. Returns the descriptor,
// or -1 with errno set (EEXIST when something stands at the name).
[[nodiscard]] int CreatePrivateFile(const char* path, int flags, int dir_fd = AT_FDCWD);

// Creates a new file at `path` for the caller alone: whatever stands at the
// name (a file, a symbolic link) is removed first, then the file is created
// exclusively without following a symbolic link. `flags` adds to
// O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC (give O_WRONLY or O_RDWR). Returns the
// descriptor, or -1 with errno set.
[[nodiscard]] int CreateFreshFile(const char* path, int flags, mode_t mode);

}  // namespace fileutil
