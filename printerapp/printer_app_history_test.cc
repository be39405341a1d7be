// label-printer-app's job history under thousands of jobs: the completed
// jobs the server lists stay within the printer's limit, the state is not
// written again for every job, the spool keeps nothing of jobs gone, and a
// job costs as much at the end as at the start (figures, not asserted).
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/printer_app_jobs.h"
#include "tests/printer_app_server.h"
#include "tests/testutil.h"

namespace {

using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;

// Counts the times a file of one directory is written whole (closed after
// writing, or renamed into place) as inotify tells them.
class FileWrites {
 public:
  FileWrites(const std::string& dir, std::string name) : name_(std::move(name)) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd_, 0) << std::strerror(errno);
    if (fd_ >= 0) {
      EXPECT_GE(inotify_add_watch(fd_, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO), 0) << std::strerror(errno);
    }
  }
  ~FileWrites() {
    if (fd_ >= 0) (void)close(fd_);
  }
  FileWrites(const FileWrites&) = delete;
  FileWrites& operator=(const FileWrites&) = delete;

  // Reads the events so far (often enough that the kernel's queue never
  // overflows) and gives the count.
  int Count() {
    alignas(inotify_event) char buffer[65536];
    for (;;) {
      const ssize_t got = fd_ >= 0 ? read(fd_, buffer, sizeof buffer) : -1;
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        EXPECT_EQ(event->mask & IN_Q_OVERFLOW, 0u) << "inotify lost events";
        if (event->len > 0 && name_ == event->name) ++count_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return count_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  int count_ = 0;
};

// The printer's limit of completed jobs as the state file tells it; 0 when
// it does not.
int MaxCompletedJobs(const std::string& state) {
  const std::string key = "\nMaxCompletedJobs ";
  const size_t at = state.find(key);
  return at == std::string::npos ? 0 : std::atoi(state.c_str() + at + key.size());
}

size_t FilesIn(const std::string& dir) {
  size_t count = 0;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(dir, error); !error && it != std::filesystem::directory_iterator();
       it.increment(error)) {
    ++count;
  }
  return count;
}

// 2,000 one-label jobs in batches of 100, each batch waited for: Get-Jobs
// never lists more completed jobs than the printer's limit, every job
// printed once, the state file is written far fewer times than there were
// jobs, and in the end the spool is empty.
TEST(PrinterAppHistory, ThousandsOfJobsKeepTheHistoryWithinItsLimit) {
  constexpr int kBatches = 20;
  constexpr int kBatch = 100;
  testutil::TempDir dir;
  const std::string png = testutil::OneLabelPng(dir);
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none", "-o", "log-level=warn"})) << server.error();
  FileWrites saves(server.dir(), "state");
  ASSERT_TRUE(server.AddPrinter("lw", "lw4100dx")) << server.error();
  int limit = 0;
  for (int i = 0; i < 100 && limit == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    limit = MaxCompletedJobs(testutil::ReadFile(server.state_path()));
  }
  ASSERT_GT(limit, 0) << "the state file tells no limit of completed jobs";

  std::vector<double> ms_per_job;
  size_t most_listed = 0;
  for (int batch = 0; batch < kBatches; ++batch) {
    const auto start = std::chrono::steady_clock::now();
    int last = 0;
    for (int i = 0; i < kBatch; ++i) {
      last = server.PrintBytes("lw", "image/png", png);
      ASSERT_GT(last, 0) << "batch " << batch << ": " << server.error();
    }
    ASSERT_EQ(server.WaitForJob("lw", last, 60).state, IPP_JSTATE_COMPLETED) << "batch " << batch;
    ms_per_job.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kBatch);
    const auto completed = testutil::ListJobs(server, "lw", testutil::WhichJobs::kCompleted);
    ASSERT_TRUE(completed.has_value()) << "batch " << batch;
    most_listed = std::max(most_listed, completed->size());
    for (const testutil::ListedJob& job : *completed) EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.id;
    (void)saves.Count();
  }

  // In the end every document and attribute file leaves the spool.
  const std::string spool = server.dir() + "/spool";
  size_t left = FilesIn(spool);
  for (int i = 0; i < 100 && left > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    left = FilesIn(spool);
  }
  const int state_writes = saves.Count();
  const size_t state_size = testutil::ReadFile(server.state_path()).size();
  std::printf("%d jobs: %.1f ms a job in the first %d, %.1f ms in the last %d; at most %zu completed jobs listed "
              "(limit %d); the state file written %d times, %zu bytes in the end\n",
              kBatches * kBatch, ms_per_job.front(), kBatch, ms_per_job.back(), kBatch, most_listed, limit,
              state_writes, state_size);
  EXPECT_LE(most_listed, static_cast<size_t>(limit)) << "completed jobs listed";
  EXPECT_EQ(left, 0u) << "files left in the spool";
  EXPECT_LT(state_writes, kBatches * kBatch / 10);
  EXPECT_EQ(testutil::SheetCount(testutil::ReadFile(server.DevicePath("lw"))),
            static_cast<size_t>(kBatches * kBatch));
}

}  // namespace
