// Printing through a private CUPS scheduler: a queue set up with a model's
// PPD and a file: device, real PDFs made with Ghostscript, each job waited
// for and its printer stream checked with labelpreview against a direct
// Ghostscript rendering of the same document.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "common/gs_command.h"
#include "common/model_paths.h"
#include "imaging/page_placement.h"
#include "tests/dir_search.h"
#include "tests/free_port.h"
#include "tests/ghostscript_pdf.h"
#include "tests/label_features.h"
#include "tests/minimal_pdf.h"
#include "tests/pbm_reader.h"
#include "tests/print_server.h"
#include "tests/process_scan.h"
#include "tests/sleep_ms.h"
#include "fixed_paths.h"
#include "tests/testutil.h"

namespace {

using testutil::PrintServer;
namespace fs = std::filesystem;

constexpr char kModel[] = "lw4100dx";
constexpr char kQueue[] = "LabelQ";
const std::string kWork = LABEL_CUPSFILTER_TEST_DIR;


// --- documents ---------------------------------------------------------------

// Renders PostScript into a PDF with Ghostscript.
std::string MakePdf(const std::string& name, const std::string& postscript) {
  const std::string pdf = kWork + "/" + name + ".pdf";
  testutil::PdfOfPostScript(postscript, kWork + "/" + name + ".ps", pdf);
  ::chmod(pdf.c_str(), 0644);
  return pdf;
}

// A portrait page of a 12 x 50 mm label: a line of text and a
// barcode-like run of bars (drawn on 100 x 400 units).
std::string PortraitPage(const std::string& text, int seed) {
  std::ostringstream ps;
  ps << "<< /PageSize [34.02 141.73] >> setpagedevice\n"
     << "34.02 100 div 141.73 400 div scale\n"
     << "/Helvetica-Bold findfont 40 scalefont setfont\n"
     << "10 330 moveto (" << text << ") show\n";
  for (int i = 0; i < 18; ++i) {
    const int w = 2 + (i * 7 + seed) % 5;
    ps << "10 " << 40 + i * 14 << " 80 " << w << " rectfill\n";
  }
  ps << "showpage\n";
  return ps.str();
}

// A landscape page of a 24 x 50 mm label (drawn on 360 x 90 units).
std::string LandscapePage() {
  std::ostringstream ps;
  ps << "<< /PageSize [141.73 68.03] >> setpagedevice\n"
     << "141.73 360 div dup scale\n"
     << "/Helvetica findfont 36 scalefont setfont\n"
     << "20 45 moveto (SHELF 42) show\n";
  for (int i = 0; i < 30; ++i) {
    const int w = 1 + (i * 5) % 4;
    ps << 20 + i * 5 << " 8 " << w << " 30 rectfill\n";
  }
  ps << "showpage\n";
  return ps.str();
}

// --- the expected pictures ---------------------------------------------------

using testutil::Picture;

// What labelfilter should get for each page: the document rendered by
// Ghostscript at its own size and placed by the placement rule.
std::vector<Picture> RenderDirect(const std::string& pdf, const labelimaging::LabelGeometry& label) {
  process::GsRequest request;
  request.program = "gs";
  request.document = pdf;
  std::vector<std::string> args = process::GhostscriptArgs(request);
  testutil::RunResult r = testutil::RunProgram("/usr/bin/gs", args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Picture> pages;
  size_t pos = 0;
  while (pos < r.out.size()) {
    int width = 0, height = 0, length = 0;
    if (r.out.compare(pos, 3, "P5\n") != 0) break;
    pos += 3;
    while (r.out[pos] == '#') pos = r.out.find('\n', pos) + 1;  // Ghostscript's comment
    if (std::sscanf(r.out.c_str() + pos, "%d %d 255%n", &width, &height, &length) != 2) break;
    pos += static_cast<size_t>(length) + 1;
    labelimaging::GrayImage page{width, height, {}};
    page.pixels.assign(r.out.begin() + static_cast<long>(pos), r.out.begin() + static_cast<long>(pos) + width * height);
    pos += static_cast<size_t>(width) * height;
    labelimaging::GrayImage placed;
    labelimaging::RenderPlacement(page, labelimaging::PlacePage(width, height, label, {}), label, &placed);
    Picture p{placed.width, placed.height, {}};
    for (uint8_t v : placed.pixels) p.dark.push_back(v < 128);
    pages.push_back(std::move(p));
  }
  return pages;
}

labelimaging::LabelGeometry Label(double width_mm, double length_mm, int dots, int lines) {
  labelimaging::LabelGeometry label;
  label.width_mm = width_mm;
  label.length_mm = length_mm;
  label.dots = dots;
  label.lines = lines;
  return label;
}

using testutil::ReadPbm;

struct Decoded {
  std::string summary;
  std::vector<Picture> sheets;
  int status = -1;
};

Decoded Decode(const std::string& stream, const std::string& prefix) {
  Decoded d;
  testutil::RunResult r = testutil::RunProgram(LABELPREVIEW_PATH, {"labelpreview", "--pbm", "-o", prefix, stream});
  d.status = r.status;
  d.summary = r.out + r.err;
  for (int i = 1; testutil::FileExists(prefix + "-" + std::to_string(i) + ".pbm"); ++i) {
    d.sheets.push_back(ReadPbm(prefix + "-" + std::to_string(i) + ".pbm"));
  }
  return d;
}

// Dots of a sheet outside the printable dots [offset, offset + width).
int DotsOutside(const Picture& sheet, int offset, int width) {
  int count = 0;
  for (int r = 0; r < sheet.height; ++r) {
    for (int c = 0; c < sheet.width; ++c) {
      if (sheet.dark[static_cast<size_t>(r) * sheet.width + c] && (c < offset || c >= offset + width)) ++count;
    }
  }
  return count;
}

// Pixels where the sheet differs from the page: pixel j of a page row is
// dot offset + width - 1 - j of that line.
int Differences(const Picture& page, const Picture& sheet, int offset) {
  if (sheet.height != page.height) return -1;
  int count = 0;
  for (int r = 0; r < page.height; ++r) {
    for (int j = 0; j < page.width; ++j) {
      const bool want = page.dark[static_cast<size_t>(r) * page.width + j];
      const bool got = sheet.dark[static_cast<size_t>(r) * sheet.width + offset + page.width - 1 - j];
      if (want != got) ++count;
    }
  }
  return count;
}

// The filter draws a PDF with Poppler; Ghostscript, which draws the
// expected pages, inks a few more pixels at the edges of shapes. At most
// 2 % of the sheet's dots (the head's 128 on every line) may differ; the
// share of the sheet and of the printable window are printed.
void ExpectLikeGhostscript(const Picture& page, const Picture& sheet, int offset, const std::string& what) {
  const int differ = Differences(page, sheet, offset);
  const int dots = sheet.width * sheet.height;
  std::printf("%-36s %4d dots differ from Ghostscript's: %.2f %% of the sheet, %.2f %% of the printable dots\n",
              what.c_str(), differ, 100.0 * differ / dots, 100.0 * differ / (page.width * page.height));
  EXPECT_GE(differ, 0) << what << ": the sheet has " << sheet.height << " lines, the page " << page.height;
  EXPECT_LE(differ, dots / 50) << what;
}

int DarkCount(const Picture& p) {
  int n = 0;
  for (bool b : p.dark) n += b;
  return n;
}

// --- the fixture ---------------------------------------------------------------

class CupsPrintE2e : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testutil::RemoveTree(kWork);
    testutil::MakeDirs(kWork);
    ::chmod(kWork.c_str(), 0755);
  }

  void SetUp() override {
    if (std::string(fixedpaths::kCupsPpdDir) == "/etc/cups/ppd") {
      GTEST_SKIP() << "needs a build with a private root (LABEL_ROOT_PREFIX)";
    }
    InstallModel();
    server_ = std::make_unique<PrintServer>(kWork + "/sched", testutil::ParentDir(fixedpaths::kCupsPpdDir));
    ASSERT_TRUE(server_->Start({LABELCUPSFILTER_PATH})) << server_->error();
    device_ = kWork + "/device.out";
    ASSERT_TRUE(server_->AddQueue(kQueue, ModelPpd(), device_)) << server_->error();
  }

  void TearDown() override {
    if (server_) server_->Stop();
  }

  static std::string ModelPpd() { return std::string(LABEL_MODEL_DATA_DIR) + "/ppd/" + kModel + ".ppd"; }

  // The model's files and labelfilter where the installation puts them, in
  // the build's private root, readable by the user CUPS runs filters as.
  static void InstallModel() {
    const std::string inf = testutil::ParentDir(fixedpaths::RcFilePath(kModel));
    testutil::MakeDirs(inf);
    for (const std::string& name : {"tz" + std::string(kModel) + "func", "tz" + std::string(kModel) + "rc",
                                   "paperinf" + std::string(kModel), std::string("ImagingArea")}) {
      fs::copy_file(std::string(LABEL_MODEL_DATA_DIR) + "/" + kModel + "/inf/" + name, inf + "/" + name,
                    fs::copy_options::overwrite_existing);
      ::chmod((inf + "/" + name).c_str(), 0644);
    }
    testutil::MakeDirs(testutil::ParentDir(LABELFILTER_INSTALL_PATH));
    fs::copy_file(LABELFILTER_PATH, LABELFILTER_INSTALL_PATH, fs::copy_options::overwrite_existing);
    ::chmod(LABELFILTER_INSTALL_PATH, 0755);
    for (const char* dir : {fixedpaths::kVarTmpDir, fixedpaths::kTmpDir}) {
      testutil::MakeDirs(dir);
      ::chmod(dir, 01777);
    }
    // Spool files of an earlier run that was killed outright.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fixedpaths::kVarTmpDir, ec)) {
      if (entry.path().filename().string().starts_with("tzlw4100dxpagefile_")) fs::remove(entry.path(), ec);
    }
    // The user CUPS runs filters as must reach the model's files and the filter.
    testutil::LetOthersPass(inf, LABEL_BUILD_DIR);
    testutil::LetOthersPass(testutil::ParentDir(LABELFILTER_INSTALL_PATH), LABEL_BUILD_DIR);
  }

  // Prints and waits for the job's end; gives its IPP state.
  int PrintAndWait(const std::string& file, const std::vector<std::string>& lp_args, int* job_out = nullptr) {
    ::unlink(device_.c_str());
    const int job = server_->Print(kQueue, file, lp_args);
    EXPECT_GT(job, 0) << server_->error();
    if (job_out != nullptr) *job_out = job;
    return job > 0 ? server_->WaitJobEnd(job) : -1;
  }

  // The scheduler's log lines about jobs.
  std::string Log() const {
    std::istringstream in(testutil::ReadFile(server_->error_log()));
    std::string line, jobs;
    while (std::getline(in, line)) {
      if (line.find("[Job ") != std::string::npos) jobs += line + "\n";
    }
    return jobs;
  }

  // Files the filter leaves: its job directories and labelfilter's spool files.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const std::string& dir : {server_->temp_dir(), std::string(fixedpaths::kVarTmpDir)}) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("labelcupsfilter-") || name.starts_with("tzlw4100dxpagefile_")) {
          found.push_back(entry.path().string());
        }
      }
    }
    return found;
  }

  std::unique_ptr<PrintServer> server_;
  std::string device_;
};

TEST_F(CupsPrintE2e, PpdNamesTheFilter) {
  const std::string ppd = testutil::ReadFile(ModelPpd());
  EXPECT_NE(ppd.find("*cupsFilter2: \"application/vnd.cups-pdf application/vnd.vantrel-label 0 labelcupsfilter\"\n"),
            std::string::npos);
  EXPECT_NE(ppd.find("*cupsFilter2: \"application/pdf application/vnd.vantrel-label 0 labelcupsfilter\"\n"),
            std::string::npos);
}

TEST_F(CupsPrintE2e, PortraitPagesWithUncollatedCopies) {
  const std::string pdf = MakePdf("portrait", PortraitPage("A1", 0) + PortraitPage("B2", 3));
  ASSERT_EQ(PrintAndWait(pdf, {"-n", "2"}), testutil::kJobCompleted) << Log();
  Decoded d = Decode(device_, kWork + "/portrait");
  ASSERT_EQ(d.status, 0) << d.summary;
  EXPECT_NE(d.summary.find("job: 4 sheets, well formed"), std::string::npos) << d.summary;
  EXPECT_NE(d.summary.find("tape, 12 mm (printable 70 dots"), std::string::npos) << d.summary;
  EXPECT_NE(d.summary.find("margin:      14 dots"), std::string::npos) << d.summary;

  // Default page size tzS12mm: 70 dots from dot 29, 353 lines.
  const std::vector<Picture> pages = RenderDirect(pdf, Label(12, 50, 70, 353));
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(d.sheets.size(), 4u);
  const int order[] = {0, 0, 1, 1};  // uncollated: page 1, page 1, page 2, page 2
  for (int s = 0; s < 4; ++s) {
    EXPECT_GT(DarkCount(pages[order[s]]), 500);
    EXPECT_EQ(DotsOutside(d.sheets[s], 29, 70), 0) << "sheet " << s;
    ExpectLikeGhostscript(pages[order[s]], d.sheets[s], 29, "portrait, sheet " + std::to_string(s + 1));
  }
  // The pages do differ, by far more than Poppler and Ghostscript do.
  EXPECT_GT(Differences(pages[0], d.sheets[2], 29), pages[0].width * pages[0].height / 50);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(CupsPrintE2e, LandscapeLabelWithOptionsAndCollatedCopies) {
  const std::string pdf = MakePdf("landscape", LandscapePage());
  ASSERT_EQ(PrintAndWait(pdf, {"-n", "3", "-o", "Collate=ON", "-o", "PageSize=tzS24mm", "-o", "Margin=10", "-o",
                               "Halftone=Binary", "-o", "AutoTypeCut=ON"}),
            testutil::kJobCompleted)
      << Log();
  Decoded d = Decode(device_, kWork + "/landscape");
  ASSERT_EQ(d.status, 0) << d.summary;
  EXPECT_NE(d.summary.find("job: 3 sheets, well formed"), std::string::npos) << d.summary;
  EXPECT_NE(d.summary.find("tape, 24 mm (printable 128 dots"), std::string::npos) << d.summary;
  EXPECT_NE(d.summary.find("margin:      71 dots"), std::string::npos) << d.summary;
  EXPECT_NE(d.summary.find("auto cut:    on"), std::string::npos) << d.summary;

  const std::vector<Picture> pages = RenderDirect(pdf, Label(24, 50, 128, 353));
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(d.sheets.size(), 3u);
  for (const Picture& sheet : d.sheets) ExpectLikeGhostscript(pages[0], sheet, 0, "landscape 24 mm");

  // The label's text runs along the tape: its ink spreads over far more
  // lines than dots across.
  int first = -1, last = -1, left = 128, right = -1;
  for (int r = 0; r < d.sheets[0].height; ++r) {
    for (int c = 0; c < 128; ++c) {
      if (!d.sheets[0].dark[static_cast<size_t>(r) * 128 + c]) continue;
      if (first < 0) first = r;
      last = r;
      left = std::min(left, c);
      right = std::max(right, c);
    }
  }
  ASSERT_GE(first, 0);
  EXPECT_GT(last - first, 2 * (right - left)) << "lines " << first << ".." << last << " dots " << left << ".."
                                              << right;
}

// A 12 x 30 mm format added by either label format tool prints on the 12 mm
// tape's window at its length.
TEST_F(CupsPrintE2e, CustomLabelFormatFromEitherTool) {
  // The LPRng tool has the CUPS tool, where the installation puts it, make
  // the change in the queue of the same name.
  const std::string cups_tool = fixedpaths::CupsToolPath(kModel);
  testutil::MakeDirs(testutil::ParentDir(cups_tool));
  ::unlink(cups_tool.c_str());
  fs::copy_file(TZPAPERTOOLCUPS_PATH, cups_tool);
  ::chmod(cups_tool.c_str(), 0755);
  struct Case {
    const char* tool;
    const char* self;
    const char* name;
  } cases[] = {{TZPAPERTOOLCUPS_PATH, "tzpapertoolcups_lw4100dx", "Shelf"},
               {TZPAPERTOOLLPR_PATH, "tzpapertoollpr_lw4100dx", "Shelf LPR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.self);
    const std::string queue_ppd = fixedpaths::PpdFilePath(kQueue);
    testutil::RunOptions options;
    options.env = server_->Env();
    testutil::RunResult r =
        testutil::RunProgram(c.tool, {c.self, "-P", kQueue, "-n", c.name, "-w", "12", "-h", "30"}, options);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // "*PageSize <identifier>/<name>:"
    const std::string ppd = testutil::ReadFile(queue_ppd);
    const size_t name = ppd.find("/" + std::string(c.name) + ":");
    const size_t start = ppd.rfind("*PageSize TzL", name);
    ASSERT_TRUE(name != std::string::npos && start != std::string::npos) << ppd;
    const std::string id = ppd.substr(start + 10, name - start - 10);
    ASSERT_TRUE(id.starts_with("TzL_tzS12mm__") && id.find_first_of(" \t\n") == std::string::npos) << id;

    // A portrait page of the format's size, 12 x 30 mm.
    std::string page = PortraitPage("C3", 1);
    page.replace(page.find("141.73"), 6, "85.04");
    page.replace(page.find("141.73"), 6, "85.04");
    const std::string pdf = MakePdf("custom", page);
    ASSERT_EQ(PrintAndWait(pdf, {"-o", "PageSize=" + id}), testutil::kJobCompleted) << Log();
    Decoded d = Decode(device_, kWork + "/custom");
    ASSERT_EQ(d.status, 0) << d.summary;
    // 12 mm wide: the 12 mm tape's 70 dots (from dot 29); 30 mm long: 212
    // lines.
    EXPECT_NE(d.summary.find("job: 1 sheet, well formed"), std::string::npos) << d.summary;
    EXPECT_NE(d.summary.find("tape, 12 mm (printable 70 dots, dots 29 to 98)"), std::string::npos) << d.summary;
    ASSERT_EQ(d.sheets.size(), 1u);
    EXPECT_EQ(d.sheets[0].height, 212);
    const std::vector<Picture> pages = RenderDirect(pdf, Label(12, 30, 70, 212));
    ASSERT_EQ(pages.size(), 1u);
    ExpectLikeGhostscript(pages[0], d.sheets[0], 29, "custom format 12 x 30 mm");
    EXPECT_EQ(DotsOutside(d.sheets[0], 29, 70), 0);
  }
  ::unlink(cups_tool.c_str());
}

TEST_F(CupsPrintE2e, UnreadableDocumentFailsTheJob) {
  const std::string broken = kWork + "/broken.pdf";
  testutil::WriteFile(broken, "%PDF-1.4\nthis is not a PDF body\n%%EOF\n");
  const std::string huge = kWork + "/huge.pdf";
  testutil::WriteFile(huge, testutil::MinimalPdf({14400, 14400, 0, "0 g 0 0 100 100 re f"}));
  const std::string locked = kWork + "/locked.pdf";
  testutil::PdfOfPostScript(LandscapePage(), kWork + "/locked.ps", locked,
                            {"-sOwnerPassword=owner", "-sUserPassword=user"});
  struct Case {
    const char* what;
    std::string pdf;
    std::vector<std::string> lines;  // in the job's log, in this order
  } cases[] = {
      {"neither Poppler nor Ghostscript can read it", broken,
       {"Poppler cannot open the PDF document; Ghostscript renders it instead",
        "Ghostscript could not read the document"}},
      {"a page of 200 inches", huge, {"Page 1 is 5080.0 x 5080.0 mm: larger than any label (at most 1000 mm a side)."}},
      {"encrypted with a password to open it", locked,
       {"The PDF document is encrypted and cannot be opened without its password"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::chmod(c.pdf.c_str(), 0644);
    ::unlink(device_.c_str());
    int job = 0;
    EXPECT_EQ(PrintAndWait(c.pdf, {}, &job), testutil::kJobStopped);
    const std::string log = Log();
    size_t at = 0;
    for (const std::string& line : c.lines) {
      at = log.find("[Job " + std::to_string(job) + "] " + line, at);
      EXPECT_NE(at, std::string::npos) << line << "\n" << log;
    }
    EXPECT_FALSE(testutil::FileExists(device_) && !testutil::ReadFile(device_).empty());
    EXPECT_TRUE(Leftovers().empty());
  }
}

// Processes whose command line mentions the scheduler's directories: the
// filter and its helpers while a job runs.
std::vector<pid_t> JobProcesses(const std::string& needle) { return testutil::ProcessesWith(needle, "cupsd "); }

TEST_F(CupsPrintE2e, CancelledJobLeavesNothingBehind) {
  std::string many;
  for (int i = 0; i < 400; ++i) many += PortraitPage(std::to_string(i), i);
  const std::string pdf = MakePdf("long", many);
  const int job = server_->Print(kQueue, pdf, {"-n", "200", "-o", "Collate=ON"});
  ASSERT_GT(job, 0) << server_->error();

  // Wait until the filter and its helpers run (bounded: a broken set-up
  // must not hang the test).
  bool running = false;
  for (int i = 0; i < 2000 && !running; ++i) {
    running = server_->JobState(job) == testutil::kJobProcessing && !JobProcesses(server_->temp_dir()).empty() &&
              !Leftovers().empty();
    if (!running) testutil::SleepMs(10);
  }
  ASSERT_TRUE(running) << Log();
  ASSERT_EQ(server_->RunClient({"cancel", kQueue + std::string("-") + std::to_string(job)}).status, 0);
  EXPECT_EQ(server_->WaitJobEnd(job), testutil::kJobCanceled);

  // Nothing may stay: the filter, Ghostscript and labelfilter end, their files go.
  bool gone = false;
  for (int i = 0; i < 2000 && !gone; ++i) {
    gone = JobProcesses(server_->temp_dir()).empty() && JobProcesses(server_->base() + "/spool").empty();
    if (!gone) testutil::SleepMs(10);
  }
  EXPECT_TRUE(gone);
  const std::vector<std::string> left = Leftovers();
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace

// Not a check: the wall time of a single-label job and of a 100-label job
// through the scheduler, submission to completion, the median of 5 runs.
// Run with --gtest_also_run_disabled_tests --gtest_filter='*Timing*'.
TEST_F(CupsPrintE2e, DISABLED_TimingSingleAnd100Labels) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += PortraitPage(std::to_string(i), i);
  const std::string one = MakePdf("time1", PortraitPage("T1", 0));
  const std::string many = MakePdf("time100", hundred);
  for (const auto& [name, pdf] : {std::pair<std::string, std::string>{"1 label", one}, {"100 labels", many}}) {
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
      const auto start = std::chrono::steady_clock::now();
      ASSERT_EQ(PrintAndWait(pdf, {}), testutil::kJobCompleted) << Log();
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("TIMING %s: median %.3f s (min %.3f, max %.3f)\n", name.c_str(), times[2], times[0], times[4]);
  }
}

namespace {

// --- geometry: a label of known features, decoded --------------------------

using testutil::A4Square;
using testutil::FeaturePage;
using testutil::Features;
using testutil::FindFeatures;
using testutil::kDotsPerMm;

// The same landscape label drawn by cairo (python3-cairo), as a PDF.
std::string CairoFeaturePdf(const std::string& name, double width_mm, double length_mm) {
  const std::string pdf = kWork + "/" + name + ".pdf";
  const std::string py = kWork + "/" + name + ".py";
  char script[1024];
  std::snprintf(script, sizeof script,
                "import cairo\npt = 72 / 25.4\n"
                "s = cairo.PDFSurface('%s', %.4f * pt, %.4f * pt)\nc = cairo.Context(s)\nc.scale(pt, pt)\n"
                "c.rectangle(5, 2, 2, 8)\nc.rectangle(10, 2, 30, 1)\nc.fill()\ns.finish()\n",
                pdf.c_str(), length_mm, width_mm);
  testutil::WriteFile(py, script);
  testutil::RunResult r = testutil::RunProgram("/usr/bin/python3", {"python3", py});
  EXPECT_EQ(r.status, 0) << r.err;
  ::chmod(pdf.c_str(), 0644);
  return pdf;
}

// The same landscape label as a gLabels document, made into a PDF by
// gLabels' batch tool.
std::string GlabelsFeaturePdf(const std::string& name, double width_mm, double length_mm) {
  const std::string pdf = kWork + "/" + name + ".pdf";
  const std::string doc = kWork + "/" + name + ".glabels";
  char xml[2048];
  std::snprintf(xml, sizeof xml,
                "<?xml version=\"1.0\"?>\n<Glabels-document xmlns=\"http://glabels.org/xmlns/3.0/\">\n"
                "  <Template brand=\"User\" part=\"Tape\" size=\"Other\" width=\"%gmm\" height=\"%gmm\" "
                "description=\"tape label\">\n"
                "    <Label-rectangle id=\"0\" width=\"%gmm\" height=\"%gmm\" round=\"0mm\" x_waste=\"0mm\" "
                "y_waste=\"0mm\">\n      <Markup-margin size=\"0mm\"/>\n"
                "      <Layout nx=\"1\" ny=\"1\" x0=\"0mm\" y0=\"0mm\" dx=\"%gmm\" dy=\"%gmm\"/>\n"
                "    </Label-rectangle>\n  </Template>\n  <Objects id=\"0\" rotate=\"False\">\n"
                "    <Object-box x=\"5mm\" y=\"%gmm\" w=\"2mm\" h=\"8mm\" line_width=\"0pt\" "
                "line_color=\"0x00000000\" fill_color=\"0x000000ff\" "
                "a0=\"1\" a1=\"0\" a2=\"0\" a3=\"1\" a4=\"0\" a5=\"0\"/>\n"
                "    <Object-box x=\"10mm\" y=\"%gmm\" w=\"30mm\" h=\"1mm\" line_width=\"0pt\" "
                "line_color=\"0x00000000\" fill_color=\"0x000000ff\" "
                "a0=\"1\" a1=\"0\" a2=\"0\" a3=\"1\" a4=\"0\" a5=\"0\"/>\n  </Objects>\n</Glabels-document>\n",
                length_mm, width_mm, length_mm, width_mm, length_mm, width_mm, width_mm / 2 - 4, width_mm / 2 - 4);
  testutil::WriteFile(doc, xml);
  testutil::RunResult r = testutil::RunProgram("/usr/bin/glabels-3-batch", {"glabels-3-batch", "-o", pdf, doc});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  ::chmod(pdf.c_str(), 0644);
  return pdf;
}

// The printable window labelpreview reports: "(printable N dots, dots A to B)".
bool Window(const std::string& summary, int* first, int* last) {
  const size_t at = summary.find(" dots, dots ");
  return at != std::string::npos && std::sscanf(summary.c_str() + at, " dots, dots %d to %d", first, last) == 2;
}

// Checks a decoded sheet of a feature page against the rule
// (testutil::ExpectFeatures) on the printable dots labelpreview reports.
void ExpectFeatures(const Decoded& d, bool turned, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(d.status, 0) << d.summary;
  ASSERT_EQ(d.sheets.size(), 1u) << d.summary;
  int first = 0, last = 0;
  ASSERT_TRUE(Window(d.summary, &first, &last)) << d.summary;
  testutil::ExpectFeatures(d.sheets[0], first, last, turned, what);
}

}  // namespace

TEST_F(CupsPrintE2e, PlacementTable) {
  server_->Stop();
  server_->SetLogLevel("debug");
  ASSERT_TRUE(server_->Start({LABELCUPSFILTER_PATH})) << server_->error();
  ASSERT_TRUE(server_->AddQueue(kQueue, ModelPpd(), device_)) << server_->error();

  const std::string landscape = MakePdf("geo_land", FeaturePage(12, 50, false));
  const std::string portrait = MakePdf("geo_port", FeaturePage(12, 50, true));
  const std::string cairo = CairoFeaturePdf("geo_cairo", 12, 50);
  ASSERT_TRUE(testutil::FileExists("/usr/bin/glabels-3-batch"))
      << "gLabels is not installed (scripts/deps.sh installs it)";
  const std::string glabels = GlabelsFeaturePdf("geo_glabels", 12, 50);
  const std::string custom = MakePdf("geo_custom", FeaturePage(12, 80, false));
  const std::string tube = MakePdf("geo_tube", FeaturePage(12, 50, false));
  struct Case {
    const char* what;
    std::string pdf;
    std::vector<std::string> lp;
    bool turned;
    const char* kind;  // in labelpreview's summary
    int lines;
  } cases[] = {
      {"landscape 50 x 12 mm", landscape, {}, false, "tape, 12 mm", 353},
      {"portrait 12 x 50 mm", portrait, {}, false, "tape, 12 mm", 353},
      {"landscape by cairo", cairo, {}, false, "tape, 12 mm", 353},
      {"landscape by gLabels", glabels, {}, false, "tape, 12 mm", 353},
      {"landscape, orientation 3", landscape, {"-o", "orientation-requested=3"}, false, "tape, 12 mm", 353},
      {"landscape, orientation 4", landscape, {"-o", "orientation-requested=4"}, false, "tape, 12 mm", 353},
      {"landscape, -o landscape", landscape, {"-o", "landscape"}, false, "tape, 12 mm", 353},
      {"landscape, orientation 5", landscape, {"-o", "orientation-requested=5"}, true, "tape, 12 mm", 353},
      {"landscape, orientation 6", landscape, {"-o", "orientation-requested=6"}, true, "tape, 12 mm", 353},
      {"portrait, orientation 3", portrait, {"-o", "orientation-requested=3"}, false, "tape, 12 mm", 353},
      {"portrait, orientation 4", portrait, {"-o", "orientation-requested=4"}, false, "tape, 12 mm", 353},
      {"portrait, orientation 5", portrait, {"-o", "orientation-requested=5"}, true, "tape, 12 mm", 353},
      {"portrait, orientation 6", portrait, {"-o", "orientation-requested=6"}, true, "tape, 12 mm", 353},
      {"custom 12 x 80 mm (media)", custom, {"-o", "media=Custom.12x80mm"}, false, "tape, 12 mm", 566},
      {"custom 12 x 80 mm (PageSize)", custom, {"-o", "PageSize=Custom.12x80mm"}, false, "tape, 12 mm", 566},
      {"custom 11.99 mm snaps to 12 mm", custom, {"-o", "media=Custom.11.99x80mm"}, false, "tape, 12 mm", 566},
      {"custom given landscape, 80 x 12 mm", custom, {"-o", "media=Custom.80x12mm"}, false, "tape, 12 mm", 566},
      {"heat-shrink 12 mm", tube, {"-o", "media=Custom.12x50mm", "-o", "MediaType=HeatShrinkTube"}, false,
       "heat-shrink tube, 12 mm", 353},
      {"built-in heat-shrink 12 mm", tube, {"-o", "PageSize=tzHS12mm"}, false, "heat-shrink tube, 12 mm", 353},
  };
  int n = 0;
  for (const Case& c : cases) {
    int job = 0;
    ASSERT_EQ(PrintAndWait(c.pdf, c.lp, &job), testutil::kJobCompleted) << c.what << Log();
    Decoded d = Decode(device_, kWork + "/geo" + std::to_string(++n));
    EXPECT_NE(d.summary.find(c.kind), std::string::npos) << c.what << d.summary;
    ASSERT_FALSE(d.sheets.empty()) << c.what;
    EXPECT_EQ(d.sheets[0].height, c.lines) << c.what;
    ExpectFeatures(d, c.turned, c.what);
    EXPECT_EQ(Log().find("[Job " + std::to_string(job) + "] Page 1 is"), std::string::npos) << c.what << Log();
    if (c.lp.empty()) {
      // Ghostscript's rendering of the same page, placed on the 12 mm label.
      int first = 0, last = 0;
      ASSERT_TRUE(Window(d.summary, &first, &last)) << d.summary;
      const std::vector<Picture> pages = RenderDirect(c.pdf, Label(12, 50, last - first + 1, c.lines));
      ASSERT_EQ(pages.size(), 1u) << c.what;
      ExpectLikeGhostscript(pages[0], d.sheets[0], first, c.what);
    }
  }

  // A4: scaled by print-scaling, with one INFO line naming both sizes. The
  // 100 mm square: fit 70/1488 of it, fill 353/2105 (cut across), none 1:1.
  const std::string a4 = MakePdf("geo_a4", A4Square());
  struct ScaleCase {
    const char* scaling;
    double lines, dots;  // the square's ink
    const char* info;
  } scales[] = {
      {nullptr, 100 * kDotsPerMm * 70 / 1488, 100 * kDotsPerMm * 70 / 1488, "scaled to 4.7 %, centred"},
      {"auto", 100 * kDotsPerMm * 70 / 1488, 100 * kDotsPerMm * 70 / 1488, "scaled to 4.7 %, centred"},
      {"fit", 100 * kDotsPerMm * 70 / 1488, 100 * kDotsPerMm * 70 / 1488, "scaled to 4.7 %, centred"},
      {"fill", 100 * kDotsPerMm * 353 / 2105, 70, "scaled to 16.8 %, centred"},
      {"none", 353, 70, "printed at 1:1, centred and cut"},
  };
  for (const ScaleCase& c : scales) {
    std::vector<std::string> lp;
    if (c.scaling != nullptr) lp = {"-o", std::string("print-scaling=") + c.scaling};
    int job = 0;
    ASSERT_EQ(PrintAndWait(a4, lp, &job), testutil::kJobCompleted) << Log();
    Decoded d = Decode(device_, kWork + "/geo" + std::to_string(++n));
    ASSERT_EQ(d.sheets.size(), 1u) << d.summary;
    const Features f = FindFeatures(d.sheets[0]);
    SCOPED_TRACE(c.scaling ? c.scaling : "default");
    EXPECT_NEAR(f.last_dark - f.first_dark + 1, c.lines, 2.5);
    EXPECT_NEAR(f.last_dot - f.first_dot + 1, c.dots, 2.5);
    EXPECT_NEAR((f.first_dark + f.last_dark) / 2.0, 176, 1.5) << "centred along";
    EXPECT_NEAR((f.first_dot + f.last_dot) / 2.0, 63.5, 1.5) << "centred across";
    const std::string info = "[Job " + std::to_string(job) +
                             "] Page 1 is 210.0 x 297.0 mm, not the label size 12.0 x 50.0 mm (tzS12mm): " + c.info;
    EXPECT_NE(Log().find(info), std::string::npos) << info << "\n" << Log();
  }

  // Sizes no tape of the model prints fail the job with an ERROR line.
  for (const char* size : {"media=Custom.50x50mm", "media=A4", "PageSize=Custom.30x50mm"}) {
    int job = 0;
    EXPECT_EQ(PrintAndWait(landscape, {"-o", size}, &job), testutil::kJobStopped) << size;
    const std::string name = std::string(size).substr(std::string(size).find('=') + 1);
    EXPECT_NE(Log().find("[Job " + std::to_string(job) + "] The label size "), std::string::npos) << Log();
    EXPECT_NE(Log().find(name), std::string::npos) << Log();
    EXPECT_FALSE(testutil::FileExists(device_) && !testutil::ReadFile(device_).empty()) << size;
  }
}

namespace {

// Three label pages, each with 1 to 3 bars across, so a sheet tells which
// page it was.
std::string NumberedPages(int count) {
  std::string ps;
  for (int page = 1; page <= count; ++page) {
    ps += "<< /PageSize [141.73 34.02] >> setpagedevice\n72 25.4 div dup scale\n";
    for (int i = 0; i < page; ++i) ps += std::to_string(5 + 6 * i) + " 2 2 8 rectfill\n";
    ps += "showpage\n";
  }
  return ps;
}

// Bars across on a sheet (runs of lines with ink).
int Bars(const Picture& sheet) {
  int bars = 0;
  bool in_bar = false;
  for (int r = 0; r < sheet.height; ++r) {
    bool ink = false;
    for (int c = 0; c < sheet.width && !ink; ++c) ink = sheet.dark[static_cast<size_t>(r) * sheet.width + c];
    if (ink && !in_bar) ++bars;
    in_bar = ink;
  }
  return bars;
}

}  // namespace

// A queue set up with the PPD of an earlier version, whose direct line for
// application/pdf cost more than the route through pdftopdf: the scheduler
// keeps a queue's copy of its PPD, so such queues still send PDFs through
// pdftopdf.
std::string EarlierPpd(const std::string& ppd_path, const std::string& copy) {
  std::string ppd = testutil::ReadFile(ppd_path);
  const std::string line = "application/pdf application/vnd.vantrel-label 0 labelcupsfilter";
  const size_t at = ppd.find(line);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) ppd.replace(at, line.size(), "application/pdf application/vnd.vantrel-label 100 labelcupsfilter");
  testutil::WriteFile(copy, ppd);
  ::chmod(copy.c_str(), 0644);
  return copy;
}

// Page ranges and page accounting, with the PDF straight to the filter (with
// pdftopdf installed, which the PPD passes by) and through cups-filters'
// pdftopdf (the queue of an earlier PPD).
TEST_F(CupsPrintE2e, PageRangesAndAccounting) {
  const std::string pdftopdf = "/usr/lib/cups/filter/pdftopdf";
  ASSERT_TRUE(testutil::FileExists(pdftopdf)) << "cups-filters is not installed (scripts/deps.sh installs it)";
  const std::string pdf = MakePdf("numbered", NumberedPages(3));
  for (bool with_pdftopdf : {false, true}) {
    SCOPED_TRACE(with_pdftopdf ? "through pdftopdf" : "straight to the filter");
    server_->Stop();
    server_->SetLogLevel("debug");
    ASSERT_TRUE(server_->Start({LABELCUPSFILTER_PATH, pdftopdf})) << server_->error();
    const std::string ppd = with_pdftopdf ? EarlierPpd(ModelPpd(), kWork + "/earlier.ppd") : ModelPpd();
    ASSERT_TRUE(server_->AddQueue(kQueue, ppd, device_)) << server_->error();

    struct Case {
      std::vector<std::string> lp;
      std::vector<int> bars;  // bars of each sheet: the page printed
      int impressions;
    } cases[] = {
        {{}, {1, 2, 3}, 3},
        {{"-P", "2-3"}, {2, 3}, 2},
        {{"-o", "page-ranges=1,3"}, {1, 3}, 2},
        {{"-P", "1-2", "-n", "2"}, {1, 1, 2, 2}, 4},
        {{"-P", "1-2", "-n", "2", "-o", "Collate=ON"}, {1, 2, 1, 2}, 4},
    };
    int n = 0;
    for (const Case& c : cases) {
      std::string what;
      for (const std::string& a : c.lp) what += a + " ";
      int job = 0;
      ASSERT_EQ(PrintAndWait(pdf, c.lp, &job), testutil::kJobCompleted) << what << Log();
      Decoded d = Decode(device_, kWork + "/ranges" + std::to_string(with_pdftopdf) + std::to_string(++n));
      ASSERT_EQ(d.status, 0) << d.summary;
      std::vector<int> bars;
      for (const Picture& sheet : d.sheets) bars.push_back(Bars(sheet));
      EXPECT_EQ(bars, c.bars) << what;
      EXPECT_EQ(server_->JobImpressions(job), c.impressions) << what;
      // page_log: one line per PAGE: report, naming the job.
      const std::string page_log = testutil::ReadFile(server_->base() + "/log/page_log");
      EXPECT_NE(page_log.find(std::string(kQueue) + " root " + std::to_string(job) + " "), std::string::npos)
          << page_log;
    }
    const std::string log = Log();
    EXPECT_EQ(log.find("pdftopdf (PID") != std::string::npos, with_pdftopdf) << log;

    // The geometry holds through pdftopdf too.
    const std::string landscape = MakePdf("geo_land2", FeaturePage(12, 50, false));
    const std::string portrait = MakePdf("geo_port2", FeaturePage(12, 50, true));
    struct GeoCase {
      std::string pdf;
      std::vector<std::string> lp;
      bool turned;
    } geo[] = {
        {landscape, {}, false},
        {portrait, {}, false},
        {landscape, {"-o", "orientation-requested=3"}, false},
        // pdftopdf turns landscape pages with 4 and 5 itself, its own way
        // round: 4 comes out turned, 5 not (the filter cannot tell them
        // from portrait pages after pdftopdf).
        {landscape, {"-o", "orientation-requested=4"}, with_pdftopdf},
        {landscape, {"-o", "orientation-requested=5"}, !with_pdftopdf},
        {landscape, {"-o", "orientation-requested=6"}, true},
        {portrait, {"-o", "orientation-requested=3"}, false},
        {portrait, {"-o", "orientation-requested=4"}, false},
        {portrait, {"-o", "orientation-requested=5"}, true},
        {portrait, {"-o", "orientation-requested=6"}, true},
    };
    for (const GeoCase& g : geo) {
      ASSERT_EQ(PrintAndWait(g.pdf, g.lp), testutil::kJobCompleted) << Log();
      Decoded d = Decode(device_, kWork + "/rgeo" + std::to_string(++n));
      ExpectFeatures(d, g.turned, g.pdf + (g.lp.empty() ? "" : " " + g.lp[1]));
    }
  }
}

namespace {

// "%2F"-escaped socket path: ipptool reaches a Unix socket as the URI's host.
std::string SocketUri(const std::string& socket, const std::string& resource) {
  std::string host;
  for (char c : socket) host += c == '/' ? std::string("%2F") : std::string(1, c);
  return "ipp://" + host + resource;
}

}  // namespace

// What IPP clients see. CUPS 2.4 names a PPD's sizes by their dimensions
// and keeps one of each: every tape width is its own size (the tape's real
// width, so that no two tapes fall together into one size), and tape or
// heat-shrink tube is the media-type. A media-col of 24 x 50 mm with media-type
// heat-shrink-tube prints on the 24 mm tube; one of 12 x 80 mm prints 80 mm.
TEST_F(CupsPrintE2e, IppClientsSeeSizesAndTypes) {
  server_->Stop();
  server_->SetLogLevel("debug");
  ASSERT_TRUE(server_->Start({LABELCUPSFILTER_PATH})) << server_->error();
  ASSERT_TRUE(server_->AddQueue(kQueue, ModelPpd(), device_)) << server_->error();
  const std::string test = kWork + "/media.test";
  testutil::WriteFile(test,
                      "{\n  OPERATION Get-Printer-Attributes\n  GROUP operation-attributes-tag\n"
                      "  ATTR charset attributes-charset utf-8\n  ATTR naturalLanguage attributes-natural-language en\n"
                      "  ATTR uri printer-uri $uri\n"
                      "  ATTR keyword requested-attributes media-supported,media-col-database,media-type-supported\n"
                      "  STATUS successful-ok\n  DISPLAY media-supported\n  DISPLAY media-type-supported\n}\n");
  const std::string uri = SocketUri(server_->socket_path(), "/printers/" + std::string(kQueue));
  testutil::RunResult r = server_->RunClient({"ipptool", "-t", "-v", uri, test});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* size : {"custom_3.5x50mm_3.5x50mm", "custom_6x50mm_6x50mm", "custom_9x50mm_9x50mm",
                           "custom_12x50mm_12x50mm", "custom_18x50mm_18x50mm", "custom_24x50mm_24x50mm",
                           "custom_21x45mm_21x45mm", "custom_max_25x1000mm"}) {
    EXPECT_NE(r.out.find(size), std::string::npos) << size << "\n" << r.out;
  }
  EXPECT_NE(r.out.find("media-type-supported (1setOf keyword) = tape,heat-shrink-tube"), std::string::npos) << r.out;

  const std::string pdf = MakePdf("ipp_label", FeaturePage(24, 50, false));
  const std::string custom = MakePdf("ipp_custom", FeaturePage(12, 80, false));
  struct Case {
    const char* what;
    std::string pdf;
    int width, length;  // media-size, hundredths of mm
    const char* type;
    const char* kind;
    int lines;
  } cases[] = {
      {"24 mm tape", pdf, 2400, 5000, "tape", "tape, 24 mm", 353},
      {"24 mm heat-shrink tube", pdf, 2400, 5000, "heat-shrink-tube", "heat-shrink tube, 24 mm", 353},
      {"12 x 80 mm", custom, 1200, 8000, "tape", "tape, 12 mm", 566},
  };
  int n = 0;
  for (const Case& c : cases) {
    char job[1024];
    std::snprintf(job, sizeof job,
                  "{\n  OPERATION Print-Job\n  GROUP operation-attributes-tag\n"
                  "  ATTR charset attributes-charset utf-8\n  ATTR naturalLanguage attributes-natural-language en\n"
                  "  ATTR uri printer-uri $uri\n  ATTR name requesting-user-name root\n"
                  "  ATTR mimeMediaType document-format application/pdf\n"
                  "  GROUP job-attributes-tag\n  ATTR collection media-col {\n"
                  "    MEMBER collection media-size {\n      MEMBER integer x-dimension %d\n"
                  "      MEMBER integer y-dimension %d\n    }\n    MEMBER keyword media-type %s\n  }\n"
                  "  FILE %s\n  STATUS successful-ok\n  DISPLAY job-id\n}\n",
                  c.width, c.length, c.type, c.pdf.c_str());
    testutil::WriteFile(kWork + "/print.test", job);
    ::unlink(device_.c_str());
    testutil::RunResult p = server_->RunClient({"ipptool", "-t", "-v", uri, kWork + "/print.test"});
    ASSERT_EQ(p.status, 0) << p.out << p.err;
    const size_t at = p.out.find("job-id (integer) = ");
    ASSERT_NE(at, std::string::npos) << p.out;
    const int id = std::atoi(p.out.c_str() + at + 19);
    ASSERT_EQ(server_->WaitJobEnd(id), testutil::kJobCompleted) << c.what << Log();
    Decoded d = Decode(device_, kWork + "/ipp" + std::to_string(++n));
    EXPECT_NE(d.summary.find(c.kind), std::string::npos) << c.what << d.summary;
    ASSERT_EQ(d.sheets.size(), 1u) << c.what;
    EXPECT_EQ(d.sheets[0].height, c.lines) << c.what;
    ExpectFeatures(d, false, c.what);
  }
}

namespace {

const std::string kCupsFilters = "/usr/lib/cups/filter/";

// The filters the scheduler chose for one document of a job, in order,
// from its debug log ("[Job 3] 2 filters for job:" and a line for each,
// "[Job 3] gstopdf (application/postscript to application/pdf, cost 0)"; a
// last "-" stands for the device). `document` counts the job's files from
// 0 (a banner page is a file).
std::vector<std::string> FilterChain(const std::string& error_log, int job, int document = 0) {
  std::istringstream in(testutil::ReadFile(error_log));
  const std::string tag = "[Job " + std::to_string(job) + "] ";
  std::vector<std::vector<std::string>> chains;
  std::string line;
  int left = 0;
  while (std::getline(in, line)) {
    const size_t at = line.find(tag);
    if (at == std::string::npos) continue;
    const std::string text = line.substr(at + tag.size());
    if (left > 0) {
      --left;
      const std::string name = text.substr(0, text.find(' '));
      if (name != "-") chains.back().push_back(name);
      continue;
    }
    int count = 0;
    char rest[32] = "";
    if (std::sscanf(text.c_str(), "%d filters for job%31s", &count, rest) == 2 && std::string(rest) == ":") {
      chains.emplace_back();
      left = count;
    }
  }
  return document < static_cast<int>(chains.size()) ? chains[static_cast<size_t>(document)]
                                                     : std::vector<std::string>{};
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " -> ") + w;
  return text;
}

}  // namespace

// An office's shared label printer: this scheduler shares the driver's queue
// over IPP (with cups-filters' pdftopdf, rastertopdf and gstopdf for what
// clients send); a second scheduler's queue, set up driverless with
// "-m everywhere", prints a PDF through it. PWG and Apple raster sent to the
// shared queue print too.
TEST_F(CupsPrintE2e, PrintServerForADriverlessClient) {
  const std::string cf = "/usr/lib/cups/filter/";
  for (const char* f : {"pdftopdf", "rastertopdf", "gstopdf"}) {
    ASSERT_TRUE(testutil::FileExists(cf + f)) << "cups-filters is not installed (scripts/deps.sh installs it)";
  }
  const int port = testutil::FreeLoopbackPort();
  ASSERT_GT(port, 0);
  server_->Stop();
  server_->SetLogLevel("debug");
  server_->SetExtraConf("Listen 127.0.0.1:" + std::to_string(port) + "\nServerAlias *\n");
  ASSERT_TRUE(server_->Start({LABELCUPSFILTER_PATH, cf + "pdftopdf", cf + "rastertopdf", cf + "gstopdf"}))
      << server_->error();
  ASSERT_TRUE(server_->AddQueueWith(kQueue, {"-v", "file://" + device_, "-P", ModelPpd(), "-o",
                                             "printer-is-shared=true"}))
      << server_->error();

  PrintServer client(kWork + "/client", kWork + "/client_root");
  client.SetLogLevel("debug");
  ASSERT_TRUE(client.Start({cf + "pdftopdf"})) << client.error();
  const std::string uri = "ipp://127.0.0.1:" + std::to_string(port) + "/printers/" + kQueue;
  ASSERT_TRUE(client.AddQueueWith("Office", {"-v", uri, "-m", "everywhere"})) << client.error();

  // Portrait and landscape label PDFs from the client.
  int server_jobs = 0;
  for (bool portrait : {true, false}) {
    const std::string pdf = MakePdf(portrait ? "srv_port" : "srv_land", FeaturePage(12, 50, portrait));
    ::unlink(device_.c_str());
    const int client_job = client.Print("Office", pdf, {});
    ASSERT_GT(client_job, 0) << client.error();
    EXPECT_EQ(client.WaitJobEnd(client_job), testutil::kJobCompleted)
        << testutil::ReadFile(client.error_log()).substr(0, 20000);
    // The server's job for it, printed on the label.
    std::vector<int> jobs;
    ++server_jobs;
    for (int i = 0; i < 200 && static_cast<int>(jobs.size()) < server_jobs; ++i) {
      jobs = server_->Jobs();
      if (static_cast<int>(jobs.size()) < server_jobs) testutil::SleepMs(50);
    }
    ASSERT_EQ(static_cast<int>(jobs.size()), server_jobs) << Log();
    ASSERT_EQ(server_->WaitJobEnd(jobs.back()), testutil::kJobCompleted) << Log();
    // The client's PDF (through its own pdftopdf) goes straight to the filter.
    const std::vector<std::string> chain = FilterChain(server_->error_log(), jobs.back());
    std::printf("%s PDF from a driverless client: %s\n", portrait ? "portrait" : "landscape", Joined(chain).c_str());
    EXPECT_EQ(chain, std::vector<std::string>{"labelcupsfilter"});
    Decoded d = Decode(device_, kWork + "/srv" + std::string(portrait ? "p" : "l"));
    EXPECT_NE(d.summary.find("tape, 12 mm"), std::string::npos) << d.summary;
    ExpectFeatures(d, false, portrait ? "portrait PDF from the driverless client" : "landscape PDF from the client");
  }
  client.Stop();

  // PWG raster and Apple raster, as driverless clients send them, made by
  // Ghostscript at the label's size.
  const std::string ps = kWork + "/srv_land.ps";
  testutil::WriteFile(ps, FeaturePage(12, 50, false));
  int n = 1;
  for (const auto& [device, format] : {std::pair<std::string, std::string>{"pwgraster", "image/pwg-raster"},
                                       {"appleraster", "image/urf"}}) {
    const std::string raster = kWork + "/srv." + device;
    testutil::RunResult r = testutil::RunProgram(
        "/usr/bin/gs", {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=" + device, "-r300",
                        // 8-bit grey (sGray): Apple raster has no 1-bit pixels.
                        "-dcupsColorSpace=18", "-dcupsBitsPerColor=8", "-sOutputFile=" + raster, ps});
    ASSERT_EQ(r.status, 0) << r.err;
    ::chmod(raster.c_str(), 0644);
    int job = 0;
    ASSERT_EQ(PrintAndWait(raster, {"-o", "document-format=" + format}, &job), testutil::kJobCompleted)
        << format << Log();
    Decoded raw = Decode(device_, kWork + "/srv" + std::to_string(++n));
    ExpectFeatures(raw, false, format);
  }
}

namespace {

// The words tesseract reads on a picture, blanks folded to one space; psm
// 7 reads one line, 6 a block of lines.
std::string ReadText(const std::string& png, const char* psm = "7") {
  testutil::RunResult r = testutil::RunProgram("/usr/bin/tesseract", {"tesseract", png, "stdout", "--psm", psm});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string words;
  for (char c : r.out) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\f';
    if (blank && (words.empty() || words.back() == ' ')) continue;
    words += blank ? ' ' : c;
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

// Ghostscript's page placed on the label (RenderDirect), drawn as
// labelpreview draws a sheet: lines along, dot 0 at the top, 4 pixels a
// dot, in a white frame (tesseract misreads letters at a picture's edge);
// written as PGM.
void WritePreviewOf(const Picture& page, int first_dot, int head_dots, const std::string& path) {
  constexpr int kScale = 4, kFrame = 40;
  const int width = page.height * kScale + 2 * kFrame, height = head_dots * kScale + 2 * kFrame;
  std::string pgm = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y) {
    const int dot = (y - kFrame) / kScale, j = first_dot + page.width - 1 - dot;
    for (int x = 0; x < width; ++x) {
      const int line = (x - kFrame) / kScale;
      const bool inside = x >= kFrame && y >= kFrame && line < page.height && dot < head_dots;
      const bool dark = inside && j >= 0 && j < page.width && page.dark[static_cast<size_t>(line) * page.width + j];
      pgm += dark ? '\0' : '\xff';
    }
  }
  testutil::WriteFile(path, pgm);
}

}  // namespace

// The text on labels drawn by Poppler reads back as on the same labels
// rendered by Ghostscript, in labelpreview's pictures (text alone: bars
// beside it would be read as letters).
TEST_F(CupsPrintE2e, TextReadsAsGhostscriptsDoes) {
  ASSERT_TRUE(testutil::FileExists("/usr/bin/tesseract")) << "tesseract is not installed (scripts/deps.sh installs it)";
  struct Case {
    const char* name;
    std::string postscript;
    std::vector<std::string> lp;
    double width_mm;
    const char* text;
  } cases[] = {
      {"ocr_shelf", "<< /PageSize [141.73 68.03] >> setpagedevice 141.73 360 div dup scale /Helvetica findfont 36 "
                    "scalefont setfont 20 30 moveto (SHELF 42) show showpage\n", {"-o", "PageSize=tzS24mm"}, 24,
       "SHELF 42"},
      {"ocr_port", "<< /PageSize [141.73 34.02] >> setpagedevice 2.8346 dup scale /Helvetica-Bold findfont 6 "
                   "scalefont setfont 4 3 moveto (PORT 17) show showpage\n", {}, 12, "PORT 17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = MakePdf(c.name, c.postscript);
    ASSERT_EQ(PrintAndWait(pdf, c.lp), testutil::kJobCompleted) << Log();
    const Decoded d = Decode(device_, kWork + "/" + c.name);
    ASSERT_EQ(d.status, 0) << d.summary;
    ASSERT_EQ(d.sheets.size(), 1u);
    int first = 0, last = 0;
    ASSERT_TRUE(Window(d.summary, &first, &last)) << d.summary;
    const std::vector<Picture> pages = RenderDirect(pdf, Label(c.width_mm, 50, last - first + 1, d.sheets[0].height));
    ASSERT_EQ(pages.size(), 1u);
    const std::string ghostscript = kWork + "/" + c.name + "_gs.pgm";
    WritePreviewOf(pages[0], first, d.sheets[0].width, ghostscript);
    const std::string poppler = ReadText(kWork + "/" + c.name + "-1.png");
    std::printf("%-10s Poppler: \"%s\", Ghostscript: \"%s\"\n", c.name, poppler.c_str(),
                ReadText(ghostscript).c_str());
    EXPECT_EQ(poppler, c.text);
    EXPECT_EQ(poppler, ReadText(ghostscript));
  }
}

// The filter chain the scheduler picks for each kind of document, with
// cups-filters' converters installed beside the filter: a PDF goes straight
// to labelcupsfilter, the others through the one converter that makes a PDF
// of them, never through pdftopdf.
TEST_F(CupsPrintE2e, FilterChainOfEachDocumentType) {
  for (const char* f : {"pdftopdf", "gstopdf", "gstoraster", "imagetopdf", "texttopdf"}) {
    ASSERT_TRUE(testutil::FileExists(kCupsFilters + f)) << "cups-filters is not installed (scripts/deps.sh installs it)";
  }
  server_->Stop();
  server_->SetLogLevel("debug");
  ASSERT_TRUE(server_->Start({LABELCUPSFILTER_PATH, kCupsFilters + "pdftopdf", kCupsFilters + "gstopdf",
                              kCupsFilters + "gstoraster", kCupsFilters + "imagetopdf", kCupsFilters + "texttopdf"}))
      << server_->error();
  ASSERT_TRUE(server_->AddQueue(kQueue, ModelPpd(), device_)) << server_->error();

  const std::string ps = kWork + "/chain_doc.ps";
  testutil::WriteFile(ps, "%!PS-Adobe-3.0\n" + FeaturePage(12, 50, false));
  ::chmod(ps.c_str(), 0644);
  const std::string pdf = MakePdf("chain", FeaturePage(12, 50, false));
  std::vector<std::string> images;
  for (const char* device : {"pnggray", "jpeggray"}) {
    const std::string image = kWork + "/chain." + std::string(device).substr(0, 3);
    testutil::RunResult r = testutil::RunProgram(
        "/usr/bin/gs", {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=" + std::string(device), "-r180",
                        "-sOutputFile=" + image, ps});
    ASSERT_EQ(r.status, 0) << r.err;
    ::chmod(image.c_str(), 0644);
    images.push_back(image);
  }
  const std::string text = kWork + "/chain.txt";
  testutil::WriteFile(text, "SHELF 42\n");
  ::chmod(text.c_str(), 0644);
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> chain;
    bool features;  // the label's features where the rule puts them
  } cases[] = {
      {"PDF", pdf, {"labelcupsfilter"}, true},
      {"PostScript", ps, {"gstopdf", "labelcupsfilter"}, true},
      {"PNG", images[0], {"imagetopdf", "labelcupsfilter"}, false},
      {"JPEG", images[1], {"imagetopdf", "labelcupsfilter"}, false},
      {"text", text, {"texttopdf", "labelcupsfilter"}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    int job = 0;
    ASSERT_EQ(PrintAndWait(c.file, {}, &job), testutil::kJobCompleted) << c.what << Log();
    const std::vector<std::string> chain = FilterChain(server_->error_log(), job);
    std::printf("%-11s %s\n", c.what, Joined(chain).c_str());
    EXPECT_EQ(chain, c.chain) << c.what;
    Decoded d = Decode(device_, kWork + "/chain" + std::to_string(++n));
    ASSERT_EQ(d.status, 0) << c.what << d.summary;
    ASSERT_EQ(d.sheets.size(), 1u) << c.what << d.summary;
    EXPECT_GT(DarkCount(d.sheets[0]), 50) << c.what;
    if (c.features) ExpectFeatures(d, false, c.what);
  }
}

// What pdftopdf did before the filter and the filter now does itself:
// odd or even pages, the reversed order with copies collated or not, fit to
// page; number-up and page-border have no meaning on a label and each says
// so in one line of the job's log.
TEST_F(CupsPrintE2e, PagesChosenAndOrderedByTheFilter) {
  ASSERT_TRUE(testutil::FileExists(kCupsFilters + "pdftopdf")) << "cups-filters is not installed";
  server_->Stop();
  server_->SetLogLevel("debug");
  ASSERT_TRUE(server_->Start({LABELCUPSFILTER_PATH, kCupsFilters + "pdftopdf"})) << server_->error();
  ASSERT_TRUE(server_->AddQueue(kQueue, ModelPpd(), device_)) << server_->error();
  const std::string pdf = MakePdf("numbered4", NumberedPages(4));
  struct Case {
    std::vector<std::string> lp;
    std::vector<int> bars;  // bars of each sheet: the page printed
    int impressions;
    const char* line;  // in the job's log, once
  } cases[] = {
      {{"-o", "page-set=odd"}, {1, 3}, 2, nullptr},
      {{"-o", "page-set=even"}, {2, 4}, 2, nullptr},
      {{"-o", "outputorder=reverse"}, {4, 3, 2, 1}, 4, nullptr},
      {{"-o", "outputorder=reverse", "-n", "2"}, {4, 4, 3, 3, 2, 2, 1, 1}, 8, nullptr},
      {{"-o", "outputorder=reverse", "-n", "2", "-o", "Collate=ON"}, {4, 3, 2, 1, 4, 3, 2, 1}, 8, nullptr},
      {{"-P", "2-4", "-o", "page-set=even", "-o", "outputorder=reverse"}, {4, 2}, 2, nullptr},
      {{"-o", "number-up=2"}, {1, 2, 3, 4}, 4, "Ignoring number-up=2: a label printer prints one page on each label"},
      {{"-o", "page-border=single"}, {1, 2, 3, 4}, 4,
       "Ignoring page-border=single: a label printer draws no border around its pages"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.lp) what += a + " ";
    int job = 0;
    ASSERT_EQ(PrintAndWait(pdf, c.lp, &job), testutil::kJobCompleted) << what << Log();
    EXPECT_EQ(FilterChain(server_->error_log(), job), std::vector<std::string>{"labelcupsfilter"}) << what;
    Decoded d = Decode(device_, kWork + "/order" + std::to_string(++n));
    ASSERT_EQ(d.status, 0) << d.summary;
    std::vector<int> bars;
    for (const Picture& sheet : d.sheets) bars.push_back(Bars(sheet));
    EXPECT_EQ(bars, c.bars) << what;
    EXPECT_EQ(server_->JobImpressions(job), c.impressions) << what;
    const std::string log = Log();
    const std::string job_tag = "[Job " + std::to_string(job) + "] ";
    if (c.line != nullptr) {
      const size_t at = log.find(job_tag + c.line);
      EXPECT_NE(at, std::string::npos) << what << log;
      EXPECT_EQ(log.find(job_tag + c.line, at + 1), std::string::npos) << what << ": said more than once";
    }
    EXPECT_EQ(log.find(job_tag + "Ignoring"), c.line == nullptr ? std::string::npos : log.find(job_tag + c.line))
        << what << log;
  }

  // mirror (lp's word for it): every sheet carries the printer's mirror
  // setting.
  int mirrored = 0;
  ASSERT_EQ(PrintAndWait(pdf, {"-o", "mirror"}, &mirrored), testutil::kJobCompleted) << Log();
  const Decoded mirror = Decode(device_, kWork + "/order_mirror");
  EXPECT_NE(mirror.summary.find("mirror:      on"), std::string::npos) << mirror.summary;
  EXPECT_EQ(mirror.summary.find("mirror:      off"), std::string::npos) << mirror.summary;

  // fit-to-page: an A4 page scaled onto the label as print-scaling=fit does.
  const std::string a4 = MakePdf("order_a4", A4Square());
  int job = 0;
  ASSERT_EQ(PrintAndWait(a4, {"-o", "fit-to-page", "-o", "print-scaling=none"}, &job), testutil::kJobCompleted);
  const Features none = FindFeatures(Decode(device_, kWork + "/order_none").sheets.at(0));
  ASSERT_EQ(PrintAndWait(a4, {"-o", "fit-to-page"}, &job), testutil::kJobCompleted);
  const Features fit = FindFeatures(Decode(device_, kWork + "/order_fit").sheets.at(0));
  EXPECT_NEAR(fit.last_dark - fit.first_dark + 1, 100 * kDotsPerMm * 70 / 1488, 2.5);
  EXPECT_EQ(none.last_dark - none.first_dark + 1, 353) << "print-scaling=none wins over fit-to-page";
}

// A PDF whose text is all in a filled form field and an annotation (made
// by Ghostscript's pdfmark, without appearance streams: the reader draws
// them as a viewer does) prints with both, read back by tesseract.
TEST_F(CupsPrintE2e, FormFieldAndAnnotationPrint) {
  ASSERT_TRUE(testutil::FileExists("/usr/bin/tesseract")) << "tesseract is not installed (scripts/deps.sh installs it)";
  const std::string pdf = MakePdf(
      "form",
      "<< /PageSize [141.73 68.03] >> setpagedevice\n"
      "[ /_objdef {field} /Subtype /Widget /FT /Tx /T (box) /V (FORM 42) /Rect [4 36 138 64] /F 4 "
      "/DA (/Helv 18 Tf 0 g) /ANN pdfmark\n"
      "[ /_objdef {helv} /type /dict /OBJ pdfmark\n"
      "[ {helv} << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> /PUT pdfmark\n"
      "[ {Catalog} << /AcroForm << /Fields [ {field} ] /NeedAppearances true /DR << /Font << /Helv {helv} >> >> "
      "/DA (/Helv 0 Tf 0 g) >> >> /PUT pdfmark\n"
      "[ /Subtype /FreeText /Rect [4 4 138 32] /Contents (NOTE 7) /DA (/Helv 18 Tf 0 g) /F 4 /Border [0 0 0] "
      "/ANN pdfmark\n"
      "showpage\n");
  int job = 0;
  ASSERT_EQ(PrintAndWait(pdf, {"-o", "PageSize=tzS24mm"}, &job), testutil::kJobCompleted) << Log();
  const Decoded d = Decode(device_, kWork + "/form");
  ASSERT_EQ(d.status, 0) << d.summary;
  ASSERT_EQ(d.sheets.size(), 1u);
  const std::string words = ReadText(kWork + "/form-1.png", "6");
  std::printf("form field and annotation read: \"%s\"\n", words.c_str());
  EXPECT_EQ(words, "FORM 42 NOTE 7");
}

// A banner page (job-sheets) is a document of the job of its own, made by
// cups-filters' bannertopdf and printed by the filter as a label.
TEST_F(CupsPrintE2e, BannerPage) {
  ASSERT_TRUE(testutil::FileExists(kCupsFilters + "bannertopdf")) << "cups-filters is not installed";
  server_->Stop();
  server_->SetLogLevel("debug");
  ASSERT_TRUE(server_->Start({LABELCUPSFILTER_PATH, kCupsFilters + "bannertopdf", kCupsFilters + "pdftopdf"}))
      << server_->error();
  ASSERT_TRUE(server_->AddQueue(kQueue, ModelPpd(), device_)) << server_->error();
  const std::string pdf = MakePdf("banner_label", NumberedPages(1));
  // The label alone first: the file: device then holds its job stream, to
  // which the banner's is appended.
  ASSERT_EQ(PrintAndWait(pdf, {}), testutil::kJobCompleted) << Log();
  const size_t label_bytes = testutil::ReadFile(device_).size();
  ASSERT_GT(label_bytes, 0u);
  int job = 0;
  ASSERT_EQ(PrintAndWait(pdf, {"-o", "job-sheets=none,standard"}, &job), testutil::kJobCompleted) << Log();
  EXPECT_EQ(FilterChain(server_->error_log(), job, 0), std::vector<std::string>{"labelcupsfilter"});
  EXPECT_EQ(FilterChain(server_->error_log(), job, 1), (std::vector<std::string>{"bannertopdf", "labelcupsfilter"}));
  EXPECT_EQ(server_->JobImpressions(job), 2);
  const std::string both = testutil::ReadFile(device_);
  ASSERT_GT(both.size(), label_bytes);
  const Decoded label = Decode(device_, kWork + "/banner_label");
  EXPECT_NE(label.summary.find("another sheet follows at byte " + std::to_string(label_bytes)), std::string::npos)
      << label.summary;
  ASSERT_EQ(label.sheets.size(), 1u);
  EXPECT_EQ(Bars(label.sheets[0]), 1);
  const std::string banner_stream = kWork + "/banner.prn";
  testutil::WriteFile(banner_stream, both.substr(label_bytes));
  const Decoded banner = Decode(banner_stream, kWork + "/banner");
  ASSERT_EQ(banner.status, 0) << banner.summary;
  ASSERT_EQ(banner.sheets.size(), 1u) << banner.summary;
  EXPECT_GT(DarkCount(banner.sheets[0]), 100);
}
