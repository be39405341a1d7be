// The raw TCP printer stand-in: one thread accepts and reads one
// connection at a time, as a printer's port does.
#include "tests/socket_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace testutil {

// Accepts loopback connections on a background thread and keeps the bytes of each as one job for a
// test to wait on. Start opens the listener and launches Serve, which hands each accepted
// connection to ReadJob and stores the result. The job list and the progress count are shared
// under the mutex, and each change to them wakes the waiting methods. Destruction writes a byte to
// a pipe that Serve polls beside the listener, which ends its loop between connections.
SocketPrinter::~SocketPrinter() {
  if (thread_.joinable()) {
    const char stop = 'x';
    if (write(stop_pipe_[1], &stop, 1) != 1) thread_.detach();
    if (thread_.joinable()) thread_.join();
  }
  for (int fd : {listen_fd_, stop_pipe_[0], stop_pipe_[1]}) {
    if (fd >= 0) close(fd);
  }
}

bool SocketPrinter::Start() {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0 || pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    error_ = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  // A paced printer's small receive buffer and segments (the accepted
  // connections inherit both) keep its sender waiting: with loopback's 64 KiB
  // segments the sender's kernel takes megabytes at once.
  const int small_buffer = 4096, small_segment = 536;
  if (pace_bytes_ > 0 && (setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &small_buffer, sizeof small_buffer) != 0 ||
                          setsockopt(listen_fd_, IPPROTO_TCP, TCP_MAXSEG, &small_segment, sizeof small_segment) != 0)) {
    error_ = std::string("small buffers: ") + std::strerror(errno);
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still zero from the initialisation, so bind lets the kernel choose one and
  // getsockname reads it back.
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listen_fd_, 4) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error_ = std::string("listen on 127.0.0.1: ") + std::strerror(errno);
    return false;
  }
  port_ = ntohs(address.sin_port);
  // Started last, so that the descriptors and the port are set before Serve runs.
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void SocketPrinter::Serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string job = ReadJob(fd);
    close(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    // Reset under the same lock as the append, so a waiter never sees the finished job's bytes
    // still counted as incoming.
    incoming_ = 0;
    changed_.notify_all();
  }
}

std::string SocketPrinter::ReadJob(int fd) {
  std::string job;
  char buffer[65536];
  for (;;) {
    // Loaded once per round, as SetPace may change it between the comparison and the read.
    const size_t pace = pace_bytes_;
    const ssize_t got = read(fd, buffer, pace > 0 && pace < sizeof buffer ? pace : sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the sender closed its side; a read error also ends the job, keeping what came
    // before.
    if (got <= 0) break;
    job.append(buffer, static_cast<size_t>(got));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      incoming_ = job.size();
      changed_.notify_all();
    }
    if (pace_bytes_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pace_ms_));
  }
  return job;
}

void SocketPrinter::SetPace(size_t bytes, int pause_ms) {
  // The pause is stored before the size, so a reader that sees the new size also finds its pause.
  pace_ms_ = pause_ms;
  pace_bytes_ = bytes;
}

bool SocketPrinter::WaitForIncoming(size_t bytes, int seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(seconds), [&] { return incoming_ >= bytes; });
}

std::vector<std::string> SocketPrinter::WaitForJobs(size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  // After a timeout the list is returned as it stands, possibly shorter than `count`.
  changed_.wait_for(lock, std::chrono::minutes(2), [&] { return jobs_.size() >= count; });
  return jobs_;
}

}  // namespace testutil
