// A buffered byte reader over the job's input descriptor.
#include "filter/input_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace labelfilter {

// Serves the unread bytes between pos_ and end_ of one buffer. When they run out, Refill moves any
// rest to the front, adds the dropped length to base_ so that base_ + pos_ stays the stream
// offset, and reads behind the rest. End of input or an error sets done_, after which each Refill
// fails.
InputStream::InputStream(int fd, size_t capacity) : fd_(fd), buf_(capacity < 16 ? 16 : capacity) {}

InputStream InputStream::FromBytes(std::string_view bytes) {
  InputStream in;
  in.buf_.assign(bytes.begin(), bytes.end());
  in.end_ = bytes.size();
  in.done_ = true;
  return in;
}

bool InputStream::Refill() {
  if (done_ || fd_ < 0) return false;
  if (pos_ > 0) {
    size_t rest = end_ - pos_;
    if (rest > 0) std::memmove(buf_.data(), buf_.data() + pos_, rest);
    base_ += pos_;
    pos_ = 0;
    end_ = rest;
  }
  // Full of unread bytes: done_ stays unset, so a call after some are consumed can still read.
  if (end_ == buf_.size()) return false;
  for (;;) {
    ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
    if (n > 0) {
      end_ += static_cast<size_t>(n);
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN) && (stop_ == nullptr || *stop_ == 0)) {
      // A descriptor in non-blocking mode: wait for data instead of spinning.
      if (errno == EAGAIN) {
        pollfd pfd{fd_, POLLIN, 0};
        // After an interrupted poll the read runs again, and a new EAGAIN leads back to the stop
        // flag.
        if (::poll(&pfd, 1, -1) < 0 && errno != EINTR) break;
      }
      continue;
    }
    break;
  }
  done_ = true;
  return false;
}

size_t InputStream::Read(void* dst, size_t n) {
  uint8_t* out = static_cast<uint8_t*>(dst);
  size_t got = 0;
  while (got < n) {
    if (pos_ == end_ && !Refill()) break;
    size_t take = end_ - pos_;
    if (take > n - got) take = n - got;
    std::memcpy(out + got, buf_.data() + pos_, take);
    pos_ += take;
    got += take;
  }
  return got;
}

}  // namespace labelfilter
