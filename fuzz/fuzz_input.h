// Helpers of the fuzz harnesses: a reader that splits the fuzzer's bytes into
// the values a harness needs, and an in-memory file with a path, for the
// readers that take a file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzkit {

// Takes values from the front of the input; past its end every value is 0.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t Word() {
    uint16_t lo = Byte();
    return static_cast<uint16_t>(lo | (Byte() << 8));
  }
  bool Bool() { return (Byte() & 1) != 0; }
  // Up to `max` bytes, ended early by a NUL byte (which is consumed).
  std::string_view Text(size_t max) {
    size_t start = pos_;
    while (pos_ < size_ && pos_ - start < max && data_[pos_] != 0) ++pos_;
    std::string_view t(reinterpret_cast<const char*>(data_ + start), pos_ - start);
    if (pos_ < size_ && data_[pos_] == 0) ++pos_;
    return t;
  }
  // Exactly `n` bytes, fewer at the end of the input.
  std::string_view Bytes(size_t n) {
    if (n > size_ - pos_) n = size_ - pos_;
    std::string_view t(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return t;
  }
  std::string_view Rest() {
    std::string_view t(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return t;
  }
  size_t remaining() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Stops the run as a finding. The text goes to the sanitizer report, which
// the fuzzer keeps even when the harness's standard error is closed
// (-close_fd_mask=2).
[[noreturn]] void Fail(const char* harness, const std::string& what);

// A file that lives in memory (memfd) for the whole run and is reached
// through /proc/self/fd, so each input costs no disk work.
class MemFile {
 public:
  explicit MemFile(const char* name);
  ~MemFile();
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;

  // Replaces the contents; aborts when that fails (the harness cannot run).
  void Set(std::string_view bytes);
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// A private directory under /dev/shm (or $TMPDIR) made once per process,
// for readers and writers that need a real directory.
const std::string& ScratchDir();

}  // namespace fuzzkit
