// How label-printer-app ends: SIGTERM and the shutdown subcommand end the
// server within seconds, whatever jobs it has. A job that is printing then
// leaves whole sheets on its printer and prints again after the restart;
// queued and held jobs are still there after it.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/printer_app_jobs.h"
#include "tests/printer_app_load.h"
#include "tests/printer_app_server.h"
#include "tests/socket_printer.h"
#include "tests/testutil.h"

namespace {

using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;
const std::string kPreview = LABELPREVIEW_PATH;

// A service manager waits 90 s by default; the server must end well within
// 10 s. The bound is generous so that only a server that waits for its jobs
// (a minute) fails.
constexpr int kBoundSeconds = 15;

enum class Ending { kSigterm, kShutdownCommand };

// In the sanitizer build the leak checker makes the exit status 1: PAPPL's
// shutdown subcommand leaves its connection open, and a server stopped
// while a job prints exits with that job's memory. Both are PAPPL's and
// still open; the normal build checks the exit status.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kExitStatusChecked = false;
#else
constexpr bool kExitStatusChecked = true;
#endif

struct EndingCase {
  const char* name;
  Ending ending;
};

// Asks the server to end; gives how many seconds it took, or nothing when
// it still ran after kBoundSeconds (it is killed then).
std::optional<double> EndServer(PrinterAppServer& server, Ending ending) {
  const auto start = std::chrono::steady_clock::now();
  if (ending == Ending::kSigterm) {
    EXPECT_TRUE(server.Signal(SIGTERM));
  } else {
    const testutil::RunResult r = server.Run({"shutdown"});
    if (kExitStatusChecked) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
    }
  }
  const std::optional<int> status = server.WaitForExit(kBoundSeconds);
  if (!status) {
    (void)server.Signal(SIGKILL);
    (void)server.WaitForExit(10);
    return std::nullopt;
  }
  if (kExitStatusChecked) {
    EXPECT_EQ(*status, 0);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// SIGTERM in the middle of a 100-label job on a slow printer: the server
// ends within the bound, the printer got whole sheets only, and after a
// restart the job prints its 100 labels.
TEST(PrinterAppShutdown, SigtermWhileAJobPrints) {
  testutil::TempDir dir;
  const std::string labels = testutil::LabelsPdf(dir, 100);
  testutil::SocketPrinter printer;
  printer.SetPace(256, 50);
  ASSERT_TRUE(printer.Start()) << printer.error();
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  const testutil::RunResult added = server.Run({"add", "-d", "slow", "-m", "lw4100dx", "-v", printer.Uri()});
  ASSERT_EQ(added.status, 0) << added.out << added.err;

  const int job = server.PrintBytes("slow", "application/pdf", labels);
  ASSERT_GT(job, 0) << server.error();
  ASSERT_TRUE(printer.WaitForIncoming(4096, 60)) << "the job does not print";
  const std::optional<double> took = EndServer(server, Ending::kSigterm);
  ASSERT_TRUE(took.has_value()) << "the server still ran " << kBoundSeconds << " s after SIGTERM";
  std::printf("SIGTERM while a job printed: the server ended after %.1f s\n", *took);

  printer.SetPace(0, 0);
  const std::vector<std::string> first = printer.WaitForJobs(1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_LT(testutil::SheetCount(first[0]), 100u) << "the job was not stopped";
  EXPECT_EQ(testutil::CheckSheets(kPreview, first[0]), "");

  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  const PrinterAppServer::JobEnd end = server.WaitForJob("slow", job, 60);
  EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << "job-state " << end.state << ": " << end.message;
  EXPECT_EQ(end.impressions_completed, 100);
  const std::vector<std::string> streams = printer.WaitForJobs(2);
  ASSERT_EQ(streams.size(), 2u) << "the job did not print after the restart";
  EXPECT_EQ(testutil::SheetCount(streams[1]), 100u);
  EXPECT_EQ(testutil::CheckSheets(kPreview, streams[1]), "");
}

// Five jobs queued on a paused printer and two held ones: SIGTERM or the
// shutdown subcommand ends the server within the bound, no job printed,
// and all seven are there after the restart.
TEST(PrinterAppShutdown, EndsWithQueuedJobs) {
  const EndingCase kCases[] = {
      {"SIGTERM", Ending::kSigterm},
      {"shutdown subcommand", Ending::kShutdownCommand},
  };
  testutil::TempDir dir;
  const std::string png = testutil::OneLabelPng(dir);
  for (const EndingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PrinterAppServer server(kApp);
    ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
    ASSERT_TRUE(server.AddPrinter("lw", "lw4100dx")) << server.error();
    ASSERT_TRUE(testutil::PrinterOperation(server, "lw", IPP_OP_PAUSE_PRINTER));
    std::vector<int> jobs;
    for (int i = 0; i < 5; ++i) jobs.push_back(server.PrintBytes("lw", "image/png", png));
    for (int i = 0; i < 2; ++i) {
      jobs.push_back(server.PrintBytes("lw", "image/png", png, {{"job-hold-until", "indefinite"}}));
    }
    for (int job : jobs) ASSERT_GT(job, 0) << server.error();

    const std::optional<double> took = EndServer(server, c.ending);
    ASSERT_TRUE(took.has_value()) << "the server still ran after " << kBoundSeconds << " s";
    std::printf("%s with 7 queued jobs: the server ended after %.1f s\n", c.name, *took);
    EXPECT_EQ(testutil::ReadFile(server.DevicePath("lw")), "");

    ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
    const auto listed = testutil::ListJobs(server, "lw", testutil::WhichJobs::kAll);
    ASSERT_TRUE(listed.has_value());
    std::vector<int> ids;
    for (const testutil::ListedJob& job : *listed) ids.push_back(job.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, jobs);
  }
}

}  // namespace
