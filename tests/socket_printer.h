// A printer's raw TCP port (AppSocket, as CUPS's socket backend reaches it)
// on 127.0.0.1 for tests: every connection is one job, whose bytes are kept
// until it closes. The device stand-in of a CUPS queue whose jobs take no
// filter: the scheduler writes nothing of such a job to a file: device.
//
//   testutil::SocketPrinter printer;
//   ASSERT_TRUE(printer.Start()) << printer.error();
//   queue device URI: printer.Uri()            // socket://127.0.0.1:PORT
//   const std::vector<std::string> jobs = printer.WaitForJobs(1);
//
// A slow printer: SetPace(256, 50) before Start() reads 256 bytes every
// 50 ms through small buffers, so that its sender waits for it (after
// about 100 KB that the kernel takes at once).
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testutil {

class SocketPrinter {
 public:
  SocketPrinter() = default;
  ~SocketPrinter();
  SocketPrinter(const SocketPrinter&) = delete;
  SocketPrinter& operator=(const SocketPrinter&) = delete;

  // Listens on a port of 127.0.0.1 the kernel picks. False with error() set.
  [[nodiscard]] bool Start();
  std::string Uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  const std::string& error() const { return error_; }

  // The jobs received whole so far, once there are `count` of them or a
  // generous bound (two minutes) has passed.
  std::vector<std::string> WaitForJobs(size_t count);

  // Reads `bytes` at a time with `pause_ms` between reads; 0 bytes: as fast
  // as it can. Set before Start(), the pace also makes the receive buffer
  // small; it may change at any time after.
  void SetPace(size_t bytes, int pause_ms);
  // Waits up to `seconds` until the connection being read has brought at
  // least `bytes`; false when it has not.
  bool WaitForIncoming(size_t bytes, int seconds);

 private:
  void Serve();
  std::string ReadJob(int fd);

  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::string error_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> jobs_;
  size_t incoming_ = 0;  // bytes of the connection being read
  std::atomic<size_t> pace_bytes_{0};
  std::atomic<int> pace_ms_{0};
};

}  // namespace testutil
