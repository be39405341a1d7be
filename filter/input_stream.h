// A buffered byte reader over the job's input descriptor. Page images arrive
// in large blocks; the header reader takes single characters and the pixel
// reader converts straight out of the buffer, so no row costs a system call.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace labelfilter {

class InputStream {
 public:
  static constexpr size_t kDefaultCapacity = 1 << 20;

  // Reads from `fd` (not owned). `capacity` is the block size of each read.
  explicit InputStream(int fd, size_t capacity = kDefaultCapacity);
  // A stream over fixed bytes (tests, fuzzing): ends after them.
  static InputStream FromBytes(std::string_view bytes);

  // When the flag is set, a read interrupted by a signal ends the input
  // instead of being repeated.
  void SetStopFlag(const volatile std::sig_atomic_t* flag) { stop_ = flag; }

  // Next byte, or -1 at end of input or on a read error.
  int GetChar() {
    if (pos_ == end_ && !Refill()) return -1;
    return buf_[pos_++];
  }

  // The buffered bytes not yet consumed.
  const uint8_t* data() const { return buf_.data() + pos_; }
  size_t available() const { return end_ - pos_; }
  void Consume(size_t n) { pos_ += n; }

  // Keeps the unconsumed bytes, moves them to the front and reads more
  // behind them. False when no byte was added (end of input or an error).
  bool Refill();

  // Copies up to `n` bytes into `dst`; gives the number copied, less than
  // `n` only at end of input or on an error.
  size_t Read(void* dst, size_t n);

  // Total bytes handed out so far.
  uint64_t consumed() const { return base_ + pos_; }

 private:
  InputStream() = default;

  int fd_ = -1;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0;
  size_t end_ = 0;
  uint64_t base_ = 0;  // stream offset of buf_[0]
  bool done_ = false;
  const volatile std::sig_atomic_t* stop_ = nullptr;
};

}  // namespace labelfilter
