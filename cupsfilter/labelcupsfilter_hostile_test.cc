// labelcupsfilter run directly as CUPS starts it, against hostile
// documents: pages and images of huge size, documents that never end or
// never draw, one cancelled while it runs, PostScript that writes and
// deletes files, and standard output on a full disk. For each the peak
// memory (the filter or its largest helper), the time, the exit status and
// the ERROR line are printed as figures; every run ends within its bounds
// with its reason, leaves nothing in its TMPDIR and no process behind, and
// the next job prints. The queue's limits are set low in its PPD, as its
// administrator would.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/model_paths.h"
#include "fixed_paths.h"
#include "tests/full_disk.h"
#include "tests/hostile_documents.h"
#include "tests/minimal_pdf.h"
#include "tests/process_scan.h"
#include "tests/testutil.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kModel[] = "lw4100dx";
// The sanitizer build's shadow memory and quarantine add to every figure.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakBoundKib = 400 * 1024;
#else
constexpr long kPeakBoundKib = 200 * 1024;
#endif
// The queue's limits, as its administrator would choose them.
constexpr int kLabelLimit = 100;
constexpr int kPageSeconds = 10;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// How a run ended.
struct FilterRun {
  int status = -1;  // exit status, -signal
  long peak_kib = -1;  // the filter or its largest helper
  double seconds = 0;  // from the start (or the cancel) to the end
  std::string out, err;
};

class FilterHostile : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string inf = testutil::ParentDir(fixedpaths::RcFilePath(kModel));
    testutil::MakeDirs(inf);
    for (const std::string& name : {"tz" + std::string(kModel) + "func", "tz" + std::string(kModel) + "rc",
                                    "paperinf" + std::string(kModel)}) {
      fs::copy_file(std::string(LABEL_MODEL_DATA_DIR) + "/" + kModel + "/inf/" + name, inf + "/" + name,
                    fs::copy_options::overwrite_existing);
    }
    testutil::MakeDirs(testutil::ParentDir(LABELFILTER_INSTALL_PATH));
    fs::copy_file(LABELFILTER_PATH, LABELFILTER_INSTALL_PATH, fs::copy_options::overwrite_existing);
    testutil::MakeDirs(fixedpaths::kVarTmpDir);
    testutil::MakeDirs(fixedpaths::kTmpDir);
    tmp_ = dir_ / "tmp";
    testutil::MakeDirs(tmp_);
    // The model's PPD with the queue's limits set low.
    std::string ppd = testutil::ReadFile(std::string(LABEL_MODEL_DATA_DIR) + "/ppd/" + kModel + ".ppd");
    Replace(&ppd, "*DefaultLabelLimit: 10000", "*DefaultLabelLimit: " + std::to_string(kLabelLimit));
    Replace(&ppd, "*DefaultPageTimeLimit: 60", "*DefaultPageTimeLimit: " + std::to_string(kPageSeconds));
    ppd_ = dir_ / "queue.ppd";
    testutil::WriteFile(ppd_, ppd);
  }

  static void Replace(std::string* text, const std::string& from, const std::string& to) {
    const size_t at = text->find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text->replace(at, from.size(), to);
  }

  // Runs the filter on `document` with standard output into `out_path`;
  // with `cancel_after` > 0 it gets SIGTERM (CUPS's cancel) once it has run
  // that long with its renderer at work.
  FilterRun Filter(const std::string& document, const std::string& out_path, double cancel_after = 0) {
    FilterRun run;
    const std::string err_path = dir_ / "err.txt";
    Clock::time_point start = Clock::now();
    // What the test printed must not be written again by the child.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
      FILE* o = std::freopen(out_path.c_str(), "w", stdout);
      FILE* e = std::freopen(err_path.c_str(), "w", stderr);
      if (o == nullptr || e == nullptr) ::_exit(126);
      ::setenv("PPD", ppd_.c_str(), 1);
      ::setenv("PRINTER", "LabelQ", 1);
      ::setenv("TMPDIR", tmp_.c_str(), 1);
      ::execl(LABELCUPSFILTER_PATH, "labelcupsfilter", "1", "alice", "doc", "1", "", document.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid < 0) return run;
    if (cancel_after > 0) {
      while (SecondsSince(start) < cancel_after || testutil::ProcessesWith(document).size() < 2) {
        if (SecondsSince(start) > 30) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      EXPECT_EQ(::kill(pid, SIGTERM), 0);
      start = Clock::now();
    }
    int status = 0;
    rusage usage{};
    EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
    run.seconds = SecondsSince(start);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    // The largest of the filter and the helpers it waited for.
    run.peak_kib = usage.ru_maxrss;
    run.out = testutil::ReadFile(out_path);
    run.err = testutil::ReadFile(err_path);
    return run;
  }

  std::string Preview(const std::string& stream) {
    const std::string path = dir_ / "stream.bin";
    testutil::WriteFile(path, stream);
    const testutil::RunResult r = testutil::RunProgram(LABELPREVIEW_PATH, {"labelpreview", "-n", "-q", path});
    return r.status == 0 ? "" : r.out + r.err;
  }

  // The next job: a label PDF prints whole.
  void NextJobPrints() {
    testutil::MinimalPdfPage page;
    page.width_pt = 34;
    page.height_pt = 142;
    page.content = "0 g 4 w 5 5 m 30 130 l S";
    const std::string pdf = dir_ / "next.pdf";
    testutil::WriteFile(pdf, testutil::MinimalPdf(page));
    const FilterRun next = Filter(pdf, dir_ / "next.bin");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out, "");
    EXPECT_EQ(Preview(next.out), "");
  }

  testutil::TempDir dir_;
  std::string tmp_, ppd_;
};

// The ERROR line of a run, "" for none.
std::string ErrorLine(const std::string& err) {
  const size_t at = err.find("ERROR: ");
  if (at == std::string::npos) return "";
  return err.substr(at, err.find('\n', at) - at);
}

std::string PdfPage(double width_pt, double height_pt) {
  testutil::MinimalPdfPage page;
  page.width_pt = width_pt;
  page.height_pt = height_pt;
  page.content = "0 g 4 w 10 10 m 80 30 l S";
  return testutil::MinimalPdf(page);
}

TEST_F(FilterHostile, HostileDocumentsTable) {
  const std::string too_large = "ERROR: Page 1 is 5080.0 x 5080.0 mm: larger than any label (at most 1000 mm a side).";
  const std::string too_slow = "ERROR: Page 1 took longer than " + std::to_string(kPageSeconds) +
                               " s to draw, the queue's page time limit; the job was stopped";
  struct Row {
    std::string name;
    std::string document;  // its bytes; written as the job's file
    double cancel_after;   // seconds, 0: not cancelled
    int status;
    std::string error;     // the ERROR line, "" for none
    bool prints;           // a label comes out
    double max_seconds;
  };
  const std::vector<Row> rows = {
      {"PNG of 20000 x 20000 pixels", testutil::WhitePng(20000, 20000), 0, 1,
       "ERROR: Ghostscript could not read the document: Error: /syntaxerror in (binary token, type=137)", false, 30},
      {"PDF page of 1000 x 1000 mm", PdfPage(2834.6, 2834.6), 0, 0, "", true, 60},
      {"PDF page of 200 x 200 in", PdfPage(14400, 14400), 0, 1, too_large, false, 30},
      {"PostScript page of 1000 x 1000 mm", testutil::PostScriptPage(2834, 2834), 0, 0, "", true, 60},
      {"PostScript page of 200 x 200 in", testutil::PostScriptPage(14400, 14400), 0, 1, too_large, false, 30},
      {"PDF of 4 GiB of content, 1000 times", testutil::DeflateBombPdf(), 0, 1, too_slow, false, kPageSeconds + 10},
      {"%!PS {} loop", "%!PS\n{} loop\n", 0, 1, too_slow, false, kPageSeconds + 10},
      {"%!PS {} loop, cancelled", "%!PS\n{} loop\n", 1, 0, "", false, 5},
      {"%!PS {showpage} loop", "%!PS\n{showpage} loop\n", 0, 1,
       "ERROR: The job has more labels than this printer prints in one job (" + std::to_string(kLabelLimit) +
           ", its label limit)",
       false, 60},
      {"PostScript writing in TMPDIR", testutil::PostScriptWritingIn(tmp_), 0, 1,
       "ERROR: Ghostscript could not read the document: Error: /invalidfileaccess in --showpage--", false, 30},
  };
  testutil::WriteFile(tmp_ + "/victim", "kept");
  const std::vector<std::string> tmp_before = Entries(tmp_);
  // The spool directory is shared with the other tests of the fixed root
  // (the LPRng queues keep their rc name files there): nothing new in it.
  const std::vector<std::string> spool_before = Entries(fixedpaths::kVarTmpDir);
  std::printf("%-40s %10s %8s %6s  %s\n", "document", "peak", "seconds", "status", "error");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string document = dir_ / "document";
    testutil::WriteFile(document, row.document);
    const FilterRun run = Filter(document, dir_ / "out.bin", row.cancel_after);
    std::printf("%-40s %7ld KB %8.1f %6d  %s\n", row.name.c_str(), run.peak_kib, run.seconds, run.status,
                ErrorLine(run.err).c_str());
    std::fflush(stdout);
    EXPECT_EQ(run.status, row.status) << run.err;
    EXPECT_EQ(ErrorLine(run.err), row.error);
    if (row.cancel_after > 0) {
      EXPECT_NE(run.err.find("INFO: The job was cancelled\n"), std::string::npos);
    }
    EXPECT_LT(run.seconds, row.max_seconds);
    EXPECT_GT(run.peak_kib, 0);
    EXPECT_LT(run.peak_kib, kPeakBoundKib);
    // A label when it prints, else nothing at all: never part of a job.
    EXPECT_EQ(run.out.empty(), !row.prints);
    if (row.prints) {
      EXPECT_EQ(Preview(run.out), "");
    }
    // Nothing left behind: no process at work on the document, nothing in
    // TMPDIR but what was there, nothing in the spool.
    EXPECT_EQ(testutil::ProcessesWith(document), std::vector<pid_t>{});
    EXPECT_EQ(Entries(tmp_), tmp_before);
    EXPECT_EQ(testutil::ReadFile(tmp_ + "/victim"), "kept");
    EXPECT_EQ(Entries(fixedpaths::kVarTmpDir), spool_before);
    NextJobPrints();
  }
}

// A filter that dies (SIGKILL, no chance to clean up) takes its renderer
// and labelfilter along.
TEST_F(FilterHostile, NoHelperOutlivesTheFilter) {
  for (const std::string& document : {std::string("%!PS\n{} loop\n"), testutil::DeflateBombPdf()}) {
    const std::string path = dir_ / "document";
    testutil::WriteFile(path, document);
    std::fflush(stdout);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) {
        ::_exit(126);
      }
      ::setenv("PPD", ppd_.c_str(), 1);
      ::setenv("TMPDIR", tmp_.c_str(), 1);
      ::execl(LABELCUPSFILTER_PATH, "labelcupsfilter", "1", "u", "t", "1", "", path.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The filter and its renderer name the document; labelfilter the job's
    // folder in TMPDIR.
    const Clock::time_point start = Clock::now();
    while ((testutil::ProcessesWith(path).size() < 2 || testutil::ProcessesWith(tmp_).empty()) &&
           SecondsSince(start) < 30) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(testutil::ProcessesWith(path).size(), 2u);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const Clock::time_point killed = Clock::now();
    while ((!testutil::ProcessesWith(path).empty() || !testutil::ProcessesWith(tmp_).empty()) &&
           SecondsSince(killed) < 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("helpers ended %.2f s after the filter was killed\n", SecondsSince(killed));
    EXPECT_EQ(testutil::ProcessesWith(path), std::vector<pid_t>{});
    EXPECT_EQ(testutil::ProcessesWith(tmp_), std::vector<pid_t>{});
    // A killed filter cannot remove its job's private folder; the test
    // clears it for the next case.
    for (const std::string& name : Entries(tmp_)) testutil::RemoveTree(tmp_ + "/" + name);
  }
}

// Standard output on a 64 KB tmpfs: labelfilter's delivery meets the full
// disk, and the job fails with its reason instead of ending well.
TEST_F(FilterHostile, AFullOutputFailsTheJob) {
  if (::getuid() != 0) {
    GTEST_SKIP() << "a tmpfs in a mount namespace of the test's own needs root";
  }
  testutil::TempDir mount_point;
  testutil::FullDisk disk(mount_point.path(), "64k");
  ASSERT_TRUE(disk.mounted()) << disk.error();
  const std::string labels =
      "%!PS\n<< /PageSize [34 142] >> setpagedevice /Helvetica findfont 14 scalefont setfont\n"
      "1 1 90 { 4 10 moveto 10 string cvs show 2 setlinewidth 2 2 moveto 30 130 lineto stroke showpage } for\n";
  const std::string document = dir_ / "labels.ps";
  testutil::WriteFile(document, labels);
  const FilterRun run = Filter(document, mount_point / "out.bin");
  std::printf("full output: status %d after %.1f s, %zu bytes written; %s\n", run.status, run.seconds,
              run.out.size(), ErrorLine(run.err).c_str());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(ErrorLine(run.err), "");
  EXPECT_LE(run.out.size(), size_t{64} << 10);
  EXPECT_EQ(testutil::ProcessesWith(document), std::vector<pid_t>{});
  EXPECT_EQ(Entries(tmp_), std::vector<std::string>{});
}

}  // namespace
