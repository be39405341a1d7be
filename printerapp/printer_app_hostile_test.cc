// label-printer-app against hostile documents, each on a server of its own:
// documents that name huge pages or images, that never end or never draw,
// that are cancelled while they run, PostScript that writes and deletes
// files, and a device on a full disk. For each the peak memory of the
// server and of its largest child, the time to the job's end, its outcome
// and reason are printed as figures; every job ends within its bounds with
// its reason, nothing is written in the server's temporary folder, no child
// outlives its job, the device holds whole sheets that end the job (read
// by labelpreview -n as they are) and the next job prints.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/full_disk.h"
#include "tests/hostile_documents.h"
#include "tests/minimal_pdf.h"
#include "tests/printer_app_load.h"
#include "tests/printer_app_server.h"
#include "tests/process_scan.h"
#include "tests/testutil.h"

namespace {

using testutil::PrinterAppServer;
using Clock = std::chrono::steady_clock;

const std::string kApp = LABEL_PRINTER_APP_PATH;
const std::string kPreview = LABELPREVIEW_PATH;

// Generous bounds that catch the faults: the server took 3.9 GB for the
// PNG and 464 MB for the PDF page; jobs that never ended held the printer
// for good.
// The sanitizer build's shadow memory and quarantine add to every figure.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakBoundKib = 400 * 1024;
#else
constexpr long kPeakBoundKib = 200 * 1024;
#endif
// The printer's limits in the table: small, so that each row ends soon.
constexpr int kPageSeconds = 3;
constexpr int kDefaultPageSeconds = 60;  // the printer's own default
constexpr int kLabelLimit = 500;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The sheets of a job stream, by the byte counts in their command parts.
int SheetCount(const std::string& stream) {
  int count = 0;
  size_t at = 0;
  while (at + 8 <= stream.size()) {
    uint32_t size = 0;
    for (int k = 3; k >= 0; --k) size = size << 8 | static_cast<uint8_t>(stream[at + 4 + k]);
    if (size == 0 || at + size > stream.size()) break;
    ++count;
    at += size;
  }
  return count;
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The server's children still at work on a document: they name a file of
// its spool (the server itself names only the folder).
std::vector<pid_t> DocumentChildren(const PrinterAppServer& server) {
  return testutil::ProcessesWith(server.dir() + "/spool/");
}

// A 50 x 12 mm label for "the next job prints".
std::string LabelPng() {
  std::string pgm = "P5\n354 85\n255\n";
  for (int y = 0; y < 85; ++y) {
    for (int x = 0; x < 354; ++x) pgm.push_back((x / 9 + y / 9) % 2 == 0 ? '\0' : '\xFF');
  }
  testutil::RunOptions options;
  options.stdin_data = pgm;
  const testutil::RunResult png = testutil::RunProgram("/usr/bin/pnmtopng", {"pnmtopng"}, options);
  EXPECT_EQ(png.status, 0) << png.err;
  return png.out;
}

// A server of its own with one printer whose limits are small: its page
// time limit `page_seconds`.
void StartServer(PrinterAppServer* server, int page_seconds) {
  ASSERT_TRUE(server->Start({"-o", "auth-service=none"})) << server->error();
  ASSERT_TRUE(server->AddPrinter("lw", "lw4100dx")) << server->error();
  const testutil::RunResult modify =
      server->Run({"modify", "-d", "lw", "-o", "page-time-limit-default=" + std::to_string(page_seconds), "-o",
                   "label-limit-default=" + std::to_string(kLabelLimit)});
  ASSERT_EQ(modify.status, 0) << modify.out << modify.err;
  ASSERT_EQ(server->PrinterAttribute("lw", "label-limit-default"), std::to_string(kLabelLimit));
}

enum class Action { kWait, kCancel };

struct Row {
  std::string name;
  std::string format;
  // The document; `tmp` is the server's temporary folder.
  std::function<std::string(const std::string& tmp)> document;
  Action action;
  int state;              // job-state at the end
  std::string reason;     // job-state-reasons
  std::string message;    // job-state-message
  int sheets;             // on the device; -1: some (a job cancelled while it printed)
  double max_seconds;     // from the request (or the cancel) to the job's end
  // The printer's page time limit: the short one where the row is about
  // the limit, the default where a large page must draw in full whatever
  // the machine's load (a sanitizer build draws 50 M pixels in seconds).
  int page_seconds = kPageSeconds;
};

struct Figures {
  long server_kib = -1, largest_kib = -1;
  double seconds = 0;
  int state = 0;
  int sheets = 0;
  std::string message;
};

// Cancels the job once it has run a second (and, for a job that prints,
// once its first sheets are out); gives when the cancel was sent.
Clock::time_point CancelWhileItRuns(const PrinterAppServer& server, int job, bool printing) {
  const Clock::time_point start = Clock::now();
  while (SecondsSince(start) < 30) {
    const bool running = server.JobState("lw", job).state == IPP_JSTATE_PROCESSING;
    const bool printed = !printing || !testutil::ReadFile(server.DevicePath("lw")).empty();
    if (running && printed && SecondsSince(start) >= 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(testutil::CancelJob(server, "lw", job));
  return Clock::now();
}

Figures RunRow(const Row& row) {
  Figures figures;
  PrinterAppServer server(kApp);
  StartServer(&server, row.page_seconds);
  if (::testing::Test::HasFatalFailure()) return figures;
  const std::string tmp = server.dir() + "/tmp";
  testutil::WriteFile(tmp + "/victim", "kept");
  const std::vector<std::string> tmp_before = Entries(tmp);

  const std::string document = row.document(tmp);
  Clock::time_point start = Clock::now();
  const int job = server.PrintBytes("lw", row.format, document);
  EXPECT_GT(job, 0) << server.error();
  if (row.action == Action::kCancel) start = CancelWhileItRuns(server, job, row.sheets != 0);
  const PrinterAppServer::JobEnd end = server.WaitForJob("lw", job, 120);
  figures.seconds = SecondsSince(start);
  figures.state = end.state;
  figures.message = end.message;
  EXPECT_EQ(end.state, row.state) << end.message;
  EXPECT_EQ(end.reasons, std::vector<std::string>{row.reason});
  EXPECT_EQ(end.message, row.message);
  EXPECT_LT(figures.seconds, row.max_seconds);

  // The device as the job left it: whole sheets, the last one ending the job.
  const std::string device = testutil::ReadFile(server.DevicePath("lw"));
  figures.sheets = SheetCount(device);
  EXPECT_EQ(testutil::CheckSheets(kPreview, device), "");
  if (row.sheets >= 0) {
    EXPECT_EQ(figures.sheets, row.sheets);
  } else {
    EXPECT_GT(figures.sheets, 0);
  }
  EXPECT_EQ(end.impressions_completed, figures.sheets);
  // Nothing at work on it, nothing written or deleted in the temporary
  // folder, the job's private folder gone.
  EXPECT_EQ(DocumentChildren(server), std::vector<pid_t>{});
  EXPECT_EQ(Entries(tmp), tmp_before);
  EXPECT_EQ(testutil::ReadFile(tmp + "/victim"), "kept");

  // The next job prints.
  const int next = server.PrintBytes("lw", "image/png", LabelPng());
  EXPECT_EQ(server.WaitForJob("lw", next).state, IPP_JSTATE_COMPLETED);
  const std::string after = testutil::ReadFile(server.DevicePath("lw"));
  EXPECT_EQ(SheetCount(after), figures.sheets + 1);
  EXPECT_EQ(testutil::CheckSheets(kPreview, after.substr(device.size())), "");

  figures.server_kib = server.PeakMemoryKib();
  EXPECT_EQ(server.Terminate(), 0);
  figures.largest_kib = server.LastRunPeakMemoryKib();
  EXPECT_LT(figures.server_kib, kPeakBoundKib);
  EXPECT_LT(figures.largest_kib, kPeakBoundKib);
  EXPECT_GT(figures.largest_kib, 0);
  return figures;
}

const char* StateName(int state) {
  switch (state) {
    case IPP_JSTATE_COMPLETED:
      return "completed";
    case IPP_JSTATE_ABORTED:
      return "aborted";
    case IPP_JSTATE_CANCELED:
      return "canceled";
    default:
      return "not ended";
  }
}

std::string PdfPage(double width_pt, double height_pt) {
  testutil::MinimalPdfPage page;
  page.width_pt = width_pt;
  page.height_pt = height_pt;
  page.content = "0 g 4 w 10 10 m 80 30 l S";
  return testutil::MinimalPdf(page);
}

TEST(PrinterAppHostile, HostileDocumentsTable) {
  const std::string too_large = "Page 1 is 5080.0 x 5080.0 mm: larger than any label (at most 1000 mm a side).";
  const std::string too_slow = "Page 1 took longer than " + std::to_string(kPageSeconds) +
                               " s to draw, the printer's page time limit; the job was stopped.";
  auto doc = [](std::string bytes) { return [bytes](const std::string&) { return bytes; }; };
  const std::vector<Row> rows = {
      {"PNG of 20000 x 20000 pixels", "image/png", doc(testutil::WhitePng(20000, 20000)), Action::kWait,
       IPP_JSTATE_ABORTED, "document-format-error",
       "The PNG image of 20000 x 20000 pixels is no label (at most 20000 x 20000, 16777216 pixels in all).", 0, 30},
      {"PDF page of 1000 x 1000 mm", "application/pdf", doc(PdfPage(2834.6, 2834.6)), Action::kWait,
       IPP_JSTATE_COMPLETED, "job-completed-successfully", "Job completed.", 1, 90, kDefaultPageSeconds},
      {"PDF page of 200 x 200 in", "application/pdf", doc(PdfPage(14400, 14400)), Action::kWait, IPP_JSTATE_ABORTED,
       "document-unprintable-error", too_large, 0, 30},
      {"PostScript page of 1000 x 1000 mm", "application/postscript", doc(testutil::PostScriptPage(2834, 2834)),
       Action::kWait, IPP_JSTATE_COMPLETED, "job-completed-successfully", "Job completed.", 1, 90,
       kDefaultPageSeconds},
      {"PostScript page of 200 x 200 in", "application/postscript", doc(testutil::PostScriptPage(14400, 14400)),
       Action::kWait, IPP_JSTATE_ABORTED, "document-unprintable-error", too_large, 0, 30},
      {"PDF of 4 GiB of content, 1000 times", "application/pdf", doc(testutil::DeflateBombPdf()), Action::kWait,
       IPP_JSTATE_ABORTED, "aborted-by-system", too_slow, 0, kPageSeconds + 15},
      {"%!PS {} loop", "application/postscript", doc("%!PS\n{} loop\n"), Action::kWait, IPP_JSTATE_ABORTED,
       "aborted-by-system", too_slow, 0, kPageSeconds + 15},
      {"%!PS {} loop, cancelled", "application/postscript", doc("%!PS\n{} loop\n"), Action::kCancel,
       IPP_JSTATE_CANCELED, "job-canceled-by-user", "Job canceled.", 0, 5},
      {"%!PS {showpage} loop", "application/postscript", doc("%!PS\n{showpage} loop\n"), Action::kWait,
       IPP_JSTATE_ABORTED, "document-unprintable-error",
       "The job has more labels than this printer prints in one job (" + std::to_string(kLabelLimit) +
           ", its label limit); it stopped after " + std::to_string(kLabelLimit) + " labels.",
       kLabelLimit, 60},
      // A page every tenth of a second or so: cancelled long before the limit.
      {"%!PS {showpage} loop, slowed, cancelled", "application/postscript",
       doc("%!PS\n{ showpage 1 1 3000000 { pop } for } loop\n"), Action::kCancel, IPP_JSTATE_CANCELED,
       "job-canceled-by-user", "Job canceled.", -1, 5},
      {"PostScript writing in TMPDIR", "application/postscript", testutil::PostScriptWritingIn, Action::kWait,
       IPP_JSTATE_ABORTED, "document-format-error",
       "Ghostscript could not render the document (exit status 1, 1 pages).", 1, 30},
  };
  std::printf("%-40s %10s %10s %8s %10s %7s  %s\n", "document", "server", "largest", "seconds", "outcome", "sheets",
              "reason");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Figures f = RunRow(row);
    std::printf("%-40s %7ld KB %7ld KB %8.1f %10s %7d  %s\n", row.name.c_str(), f.server_kib, f.largest_kib,
                f.seconds, StateName(f.state), f.sheets, f.message.c_str());
    std::fflush(stdout);
  }
}

// The limits are the printer's: offered over IPP and named in words on its
// Printing Defaults page, and a job that asks for more of its own is held
// to them.
TEST(PrinterAppHostile, TheLimitsAreThePrintersOwnAndNamedInWords) {
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("lw", "lw4100dx")) << server.error();
  EXPECT_EQ(server.PrinterAttribute("lw", "label-limit-default"), "10000");
  EXPECT_EQ(server.PrinterAttribute("lw", "page-time-limit-default"), "60");
  const testutil::RunResult page = testutil::RunProgram(
      "/usr/bin/curl", {"curl", "-sS", "http://localhost:" + std::to_string(server.port()) + "/lw/printing"});
  ASSERT_EQ(page.status, 0) << page.err;
  EXPECT_NE(page.out.find("Most labels a job may print (labels, 1 to 1000000, a job past it fails):</th><td>"
                          "<input type=\"number\" name=\"label-limit\" min=\"1\" max=\"1000000\" value=\"10000\">"),
            std::string::npos)
      << page.out;
  EXPECT_NE(page.out.find("Longest time a page may take to draw (s, 1 to 3600, a job past it fails):</th><td>"
                          "<input type=\"number\" name=\"page-time-limit\" min=\"1\" max=\"3600\" value=\"60\">"),
            std::string::npos);

  ASSERT_EQ(server.Run({"modify", "-d", "lw", "-o", "label-limit-default=3"}).status, 0);
  const int job = server.PrintBytes("lw", "application/postscript", "%!PS\n{showpage} loop\n",
                                    {{"label-limit", "1000000"}, {"page-time-limit", "3600"}});
  ASSERT_GT(job, 0) << server.error();
  const PrinterAppServer::JobEnd end = server.WaitForJob("lw", job);
  EXPECT_EQ(end.state, IPP_JSTATE_ABORTED);
  EXPECT_EQ(end.message,
            "The job has more labels than this printer prints in one job (3, its label limit); it stopped after 3 "
            "labels.");
  const std::string device = testutil::ReadFile(server.DevicePath("lw"));
  EXPECT_EQ(SheetCount(device), 3);
  EXPECT_EQ(testutil::CheckSheets(kPreview, device), "");
}

// A server that dies (SIGKILL: no chance to clean up) takes the renderer
// of its running job along, Ghostscript and the PDF drawing child alike.
TEST(PrinterAppHostile, NoRendererOutlivesTheServer) {
  struct Case {
    const char* format;
    std::string document;
  } cases[] = {{"application/postscript", "%!PS\n{} loop\n"}, {"application/pdf", testutil::DeflateBombPdf()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    PrinterAppServer server(kApp);
    ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
    ASSERT_TRUE(server.AddPrinter("lw", "lw4100dx")) << server.error();
    const int job = server.PrintBytes("lw", c.format, c.document);
    ASSERT_GT(job, 0) << server.error();
    std::vector<pid_t> renderers;
    for (int i = 0; i < 200 && renderers.empty(); ++i) {
      renderers = DocumentChildren(server);
      if (renderers.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(renderers.empty()) << "no renderer at work";
    ASSERT_EQ(::kill(server.pid(), SIGKILL), 0);
    const Clock::time_point killed = Clock::now();
    while (!DocumentChildren(server).empty() && SecondsSince(killed) < 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("%s: the renderer ended %.2f s after the server was killed\n", c.format, SecondsSince(killed));
    EXPECT_EQ(DocumentChildren(server), std::vector<pid_t>{});
    EXPECT_EQ(server.Terminate(), -SIGKILL);
  }
}

// The device on a 64 KB tmpfs: the write that finds the disk full stops
// the job with the device's reason, the printer's state says it, and once
// there is room again the next job prints.
TEST(PrinterAppHostile, AFullDeviceFailsTheJobWithItsReason) {
  if (::getuid() != 0) {
    GTEST_SKIP() << "a tmpfs in a mount namespace of the test's own needs root";
  }
  testutil::TempDir mount_point;
  testutil::FullDisk disk(mount_point.path(), "64k");
  ASSERT_TRUE(disk.mounted()) << disk.error();
  const std::string device_path = mount_point / "device";
  testutil::WriteFile(device_path, "");

  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("lw", "lw4100dx", {"-v", "file://" + device_path})) << server.error();
  // 2000 labels with a line and a number each: far more than 64 KB.
  const std::string labels =
      "%!PS\n<< /PageSize [85 34] >> setpagedevice /Helvetica findfont 14 scalefont setfont\n"
      "1 1 2000 { 4 10 moveto 10 string cvs show 2 setlinewidth 2 2 moveto 80 30 lineto stroke showpage } for\n";
  const Clock::time_point start = Clock::now();
  const int job = server.PrintBytes("lw", "application/postscript", labels);
  ASSERT_GT(job, 0) << server.error();
  const PrinterAppServer::JobEnd end = server.WaitForJob("lw", job);
  const double seconds = SecondsSince(start);
  EXPECT_EQ(end.state, IPP_JSTATE_ABORTED);
  EXPECT_EQ(end.reasons, std::vector<std::string>{"aborted-by-system"});
  EXPECT_EQ(end.message, "The printer could not be written to: No space left on device.");
  const std::string state_message = server.PrinterAttribute("lw", "printer-state-message");
  EXPECT_NE(state_message.find("No space left on device"), std::string::npos) << state_message;
  // What reached the disk: the sheets before it filled, at most 64 KB.
  const std::string device = testutil::ReadFile(device_path);
  std::printf("full device: job %s after %.1f s, %d whole sheets in %zu bytes; printer-state-message \"%s\"\n",
              StateName(end.state), seconds, SheetCount(device), device.size(), state_message.c_str());
  EXPECT_GT(device.size(), 0u);
  EXPECT_LE(device.size(), size_t{64} << 10);
  EXPECT_EQ(testutil::ReadFile(server.DevicePath("lw")), "");  // the printer's device is the one on the tmpfs
  EXPECT_LT(end.impressions_completed, 2000);
  EXPECT_EQ(DocumentChildren(server), std::vector<pid_t>{});

  // Room again: the next job prints whole and the printer's state is
  // plain again.
  testutil::WriteFile(device_path, "");
  const int next = server.PrintBytes("lw", "image/png", LabelPng());
  EXPECT_EQ(server.WaitForJob("lw", next).state, IPP_JSTATE_COMPLETED);
  const std::string printed = testutil::ReadFile(device_path);
  EXPECT_EQ(SheetCount(printed), 1);
  EXPECT_EQ(testutil::CheckSheets(kPreview, printed), "");
  EXPECT_EQ(server.PrinterAttribute("lw", "printer-state-message"), "Idle.");
}

}  // namespace
