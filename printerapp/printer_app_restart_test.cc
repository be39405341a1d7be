// label-printer-app's jobs across a restart of the server: queued and held
// jobs come back with the same identity and print, a job cut off by a crash
// prints again from its start, and a state save cut short keeps the state
// of the save before it.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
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

// How the five queued jobs are kept from printing before the restart.
enum class Queueing {
  kHoldNewJobs,    // Hold-New-Jobs: they are held for the printer, which keeps holding them
  kPausedPrinter,  // Pause-Printer: they wait pending; the pause ends with the server
};

struct QueueCase {
  const char* name;
  Queueing queueing;
};

std::vector<int> Ids(const std::vector<testutil::ListedJob>& jobs) {
  std::vector<int> ids;
  for (const testutil::ListedJob& job : jobs) ids.push_back(job.id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The state file's line of a job, "" when it has none.
std::string StateLine(const std::string& state, int job) {
  const std::string id = " id=\"" + std::to_string(job) + "\"";
  size_t start = 0;
  while (start < state.size()) {
    size_t end = state.find('\n', start);
    if (end == std::string::npos) end = state.size();
    const std::string line = state.substr(start, end - start);
    if (line.rfind("Job ", 0) == 0 && line.find(id) != std::string::npos) return line;
    start = end + 1;
  }
  return "";
}

// Five queued jobs and two held ones (job-hold-until=indefinite), the
// server restarted: all seven are there with the job-uuid they had and
// each attribute once; the held ones wait for Release-Job, and then every
// job has printed its one label once.
TEST(PrinterAppRestart, QueuedAndHeldJobsComeBackAndPrint) {
  const QueueCase kCases[] = {
      {"held for the printer", Queueing::kHoldNewJobs},
      {"paused printer", Queueing::kPausedPrinter},
  };
  testutil::TempDir dir;
  const std::string png = testutil::OneLabelPng(dir);
  for (const QueueCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PrinterAppServer server(kApp);
    ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
    ASSERT_TRUE(server.AddPrinter("lw", "lw4100dx")) << server.error();
    const ipp_op_t keep = c.queueing == Queueing::kHoldNewJobs ? IPP_OP_HOLD_NEW_JOBS : IPP_OP_PAUSE_PRINTER;
    ASSERT_TRUE(testutil::PrinterOperation(server, "lw", keep));
    std::vector<int> queued, held;
    for (int i = 0; i < 5; ++i) queued.push_back(server.PrintBytes("lw", "image/png", png));
    for (int i = 0; i < 2; ++i) held.push_back(server.PrintBytes("lw", "image/png", png, {{"job-hold-until", "indefinite"}}));
    std::vector<int> all = queued;
    all.insert(all.end(), held.begin(), held.end());
    std::map<int, std::string> uuids;
    for (int job : all) {
      ASSERT_GT(job, 0) << server.error();
      uuids[job] = testutil::AskJob(server, "lw", job).uuid;
      ASSERT_FALSE(uuids[job].empty());
    }

    EXPECT_EQ(server.Shutdown(), 0);
    EXPECT_EQ(testutil::ReadFile(server.DevicePath("lw")), "") << "a job printed before the restart";
    ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();

    const auto listed = testutil::ListJobs(server, "lw", testutil::WhichJobs::kAll);
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(Ids(*listed), all);
    for (int job : all) {
      const testutil::JobAnswer answer = testutil::AskJob(server, "lw", job);
      EXPECT_TRUE(answer.answered) << "job " << job;
      EXPECT_EQ(answer.uuid, uuids[job]) << "job " << job;
      EXPECT_TRUE(answer.repeated.empty()) << "job " << job << " repeats " << answer.repeated.front();
    }
    if (c.queueing == Queueing::kHoldNewJobs) {
      for (int job : all) EXPECT_EQ(testutil::AskJob(server, "lw", job).state, IPP_JSTATE_HELD) << "job " << job;
      ASSERT_TRUE(testutil::PrinterOperation(server, "lw", IPP_OP_RELEASE_HELD_NEW_JOBS));
    }
    // The queued jobs print; the held ones wait.
    for (int job : queued) EXPECT_EQ(server.WaitForJob("lw", job, 60).state, IPP_JSTATE_COMPLETED) << "job " << job;
    for (int job : held) EXPECT_EQ(testutil::AskJob(server, "lw", job).state, IPP_JSTATE_HELD) << "job " << job;
    EXPECT_EQ(testutil::SheetCount(testutil::ReadFile(server.DevicePath("lw"))), queued.size());

    for (int job : held) EXPECT_TRUE(testutil::JobOperation(server, "lw", IPP_OP_RELEASE_JOB, job)) << "job " << job;
    for (int job : all) {
      const PrinterAppServer::JobEnd end = server.WaitForJob("lw", job, 60);
      EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << "job " << job << ": " << end.message;
      EXPECT_EQ(end.impressions_completed, 1) << "job " << job;
    }
    // Each job one whole sheet that ends it.
    const std::vector<std::string> printed = testutil::JobStreams(testutil::ReadFile(server.DevicePath("lw")));
    EXPECT_EQ(printed.size(), all.size());
    for (const std::string& stream : printed) {
      EXPECT_EQ(testutil::SheetCount(stream), 1u);
      EXPECT_EQ(testutil::CheckSheets(kPreview, stream), "");
    }
  }
}

// The server killed while a 100-label job prints on a slow printer, after
// a save that shows the job printing: after the restart the job prints
// again from its start and completes with its 100 labels.
TEST(PrinterAppRestart, JobCutOffByACrashPrintsAgain) {
  testutil::TempDir dir;
  const std::string labels = testutil::LabelsPdf(dir, 100);
  const std::string png = testutil::OneLabelPng(dir);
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
  // Another job is a change the server saves: the state then tells the
  // first job printing.
  const int held = server.PrintBytes("slow", "image/png", png, {{"job-hold-until", "indefinite"}});
  ASSERT_GT(held, 0) << server.error();
  // A save from before the held job came (the first job's start) shows the
  // job printing too: wait for one that has both.
  std::string line, held_line;
  for (int i = 0; i < 200 && (line.find("state=\"5\"") == std::string::npos || held_line.empty()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string state = testutil::ReadFile(server.state_path());
    line = StateLine(state, job);
    held_line = StateLine(state, held);
  }
  ASSERT_NE(line.find("state=\"5\""), std::string::npos) << "no save shows the job printing: " << line;
  ASSERT_FALSE(held_line.empty()) << "no save has the held job";
  ASSERT_TRUE(server.Signal(SIGKILL));
  ASSERT_EQ(server.WaitForExit(10), -SIGKILL);

  printer.SetPace(0, 0);
  const std::vector<std::string> cut = printer.WaitForJobs(1);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_LT(testutil::SheetCount(cut[0]), 100u) << "the job was not cut off";

  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  // Without a job after it, the printer's connection ends with the job.
  EXPECT_TRUE(testutil::CancelJob(server, "slow", held));
  const PrinterAppServer::JobEnd end = server.WaitForJob("slow", job, 60);
  EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << "job-state " << end.state << ": " << end.message;
  EXPECT_EQ(end.impressions_completed, 100);
  const std::vector<std::string> streams = printer.WaitForJobs(2);
  ASSERT_EQ(streams.size(), 2u) << "the job did not print again";
  EXPECT_EQ(testutil::SheetCount(streams[1]), 100u);
  EXPECT_EQ(testutil::CheckSheets(kPreview, streams[1]), "");
}

// A save killed part way (the server's file size limit lowered below the
// state's size; SIGXFSZ ends it while it writes): the next start has the
// printer and all 150 jobs of the save before.
TEST(PrinterAppRestart, ASaveCutShortKeepsTheLastState) {
  // Logging to standard error (server.out) and errors only: no log file
  // grows past the limit.
  const std::vector<std::string> options = {"-o", "auth-service=none", "-o", "log-file=-", "-o", "log-level=error"};
  testutil::TempDir dir;
  const std::string png = testutil::OneLabelPng(dir);
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start(options)) << server.error();
  ASSERT_TRUE(server.AddPrinter("lw", "lw4100dx")) << server.error();
  constexpr size_t kJobs = 150;
  for (size_t i = 0; i < kJobs; ++i) {
    ASSERT_GT(server.PrintBytes("lw", "image/png", png, {{"job-hold-until", "indefinite"}}), 0) << server.error();
  }
  ASSERT_EQ(server.Shutdown(), 0);
  const size_t state_size = testutil::ReadFile(server.state_path()).size();
  ASSERT_GT(state_size, 20000u);

  ASSERT_TRUE(server.Start(options)) << server.error();
  const rlimit no_core{0, 0};
  const rlimit half{state_size / 2, RLIM_INFINITY};
  ASSERT_EQ(prlimit(server.pid(), RLIMIT_CORE, &no_core, nullptr), 0);
  ASSERT_EQ(prlimit(server.pid(), RLIMIT_FSIZE, &half, nullptr), 0);
  // A change the server saves at once.
  (void)testutil::PrinterOperation(server, "lw", IPP_OP_HOLD_NEW_JOBS);
  const std::optional<int> ended = server.WaitForExit(15);
  ASSERT_TRUE(ended.has_value()) << "the save was not cut short";
  ASSERT_EQ(*ended, -SIGXFSZ);

  ASSERT_TRUE(server.Start(options)) << server.error();
  EXPECT_EQ(server.PrinterAttribute("lw", "printer-name"), "lw");
  const auto listed = testutil::ListJobs(server, "lw", testutil::WhichJobs::kAll);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->size(), kJobs);
}

}  // namespace
