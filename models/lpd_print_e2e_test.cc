// Printing through a real LPRng lpd: the driver set installed into the
// build's private root with `cmake --install`, every model's printcap
// example as installed (only its device and spool directory changed) in a
// private lpd, jobs sent with lpr. The device file must receive exactly what
// the installed input filter makes of the job; a label format added with
// tzpapertoollpr and selected with labelsettings prints at its size; a job
// the filter refuses ends as failed and nothing reaches the device; a
// document's pages are placed on the label as the CUPS filter places them.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fixed_paths.h"
#include "models/model_files.h"
#include "imaging/stream_decoder.h"
#include "tests/cups_scheduler.h"
#include "tests/dir_search.h"
#include "tests/ghostscript_pdf.h"
#include "tests/minimal_pdf.h"
#include "tests/label_features.h"
#include "tests/private_lpd.h"
#include "tests/stream_decode.h"
#include "tests/testutil.h"

namespace models {
using labelimaging::FindModel;
using labelimaging::ModelSpec;
using labelimaging::TapeModels;

namespace {

using testutil::ReadFile;
using testutil::RunProgram;
using testutil::RunResult;


std::string Vantrel(const std::string& path) { return std::string(fixedpaths::kVantrelDir) + path; }
std::string LpdDir(const ModelSpec& model) { return Vantrel("/" + std::string(model.code) + "/bin/lpd"); }
std::string InfDir(const ModelSpec& model) { return Vantrel("/" + std::string(model.code) + "/bin/inf"); }
std::string Device(const std::string& queue) { return std::string(fixedpaths::kTmpDir) + "/lpd-devices/" + queue; }

using testutil::Decode;

// Set dots of a decoded sheet: a label that printed blank has none.
int SetDots(const labelimaging::Sheet& sheet) {
  int dots = 0;
  for (uint32_t line = 0; line < sheet.line_count; ++line) {
    for (int dot = 0; dot < labelimaging::kLineDots; ++dot) dots += sheet.Dot(line, dot) ? 1 : 0;
  }
  return dots;
}

// A decoded sheet as a picture: its lines by the head's dots.
testutil::Picture SheetPicture(const labelimaging::Sheet& sheet) {
  testutil::Picture picture{labelimaging::kLineDots, static_cast<int>(sheet.line_count), {}};
  for (uint32_t line = 0; line < sheet.line_count; ++line) {
    for (int dot = 0; dot < labelimaging::kLineDots; ++dot) picture.dark.push_back(sheet.Dot(line, dot));
  }
  return picture;
}

// Renders PostScript into a PDF with Ghostscript.
std::string MakePdf(const std::string& postscript, const std::string& pdf) {
  testutil::PdfOfPostScript(postscript, pdf + ".ps", pdf);
  return pdf;
}

// The printcap example of `model` as installed, pointed at a device file
// and the private lpd's spool directory. Fails the test when the example no
// longer has the lines an administrator is told to change.
std::string PrintcapEntry(const ModelSpec& model) {
  std::string entry = ReadFile(LpdDir(model) + "/printcap.example");
  const std::string lp = "\t:lp=/dev/usb/lp0:\\\n", sd = "\t:sd=/var/spool/lpd/%P:\\\n";
  const size_t lp_at = entry.find(lp);
  EXPECT_NE(lp_at, std::string::npos) << entry;
  if (lp_at == std::string::npos) return "";
  entry.replace(lp_at, lp.size(), "\t:lp=" + Device(std::string(model.code)) + ":\\\n");
  const size_t sd_at = entry.find(sd);
  EXPECT_NE(sd_at, std::string::npos) << entry;
  if (sd_at == std::string::npos) return "";
  entry.replace(sd_at, sd.size(), "\t:sd=%SPOOL%/%P:\\\n");
  return entry;
}

class LpdPrintE2e : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::string(fixedpaths::kVantrelDir) == "/opt/vantrel") {
      skip_ = "needs a build with a private root (LABEL_ROOT_PREFIX)";
      return;
    }
    if (::geteuid() != 0) {
      skip_ = "needs root for a mount namespace with a private /etc/lprng";
      return;
    }
    std::string error;
    if (!testutil::PrivateLpd::EnterPrivateEtc(std::string(fixedpaths::kTmpDir) + "/lpd-etc", &error)) {
      setup_error_ = error;
      return;
    }
    // A fresh installation into the private root: settings files of other
    // tests would be kept by the install.
    for (const ModelSpec& model : TapeModels()) testutil::RemoveTree(Vantrel("/" + std::string(model.code)));
    RunResult install =
        RunProgram(CMAKE_COMMAND_PATH, {"cmake", "--install", LABEL_BINARY_DIR, "--component", "labeldrivers"});
    if (install.status != 0) {
      setup_error_ = "cmake --install: " + install.out + install.err;
      return;
    }
    // lpd and its filters run as "daemon": they pass the build tree, print
    // to the device files and write the filter's spool files in /var/tmp,
    // which is open to all on a real system.
    const std::string build = LABEL_BINARY_DIR;
    testutil::MakeDirs(testutil::ParentDir(Device("x")));
    testutil::MakeDirs(fixedpaths::kVarTmpDir);
    testutil::MakeDirs(fixedpaths::kTmpDir);
    for (const std::string& dir : {std::string(fixedpaths::kVarTmpDir), std::string(fixedpaths::kTmpDir),
                                   testutil::ParentDir(Device("x"))}) {
      testutil::LetOthersPass(dir, build);
      if (::chmod(dir.c_str(), 01777) != 0) {
        setup_error_ = "chmod " + dir + ": " + std::strerror(errno);
        return;
      }
    }
    testutil::LetOthersPass(std::string(LABEL_LPRNG_ROOT) + "/usr/sbin", build);
    for (const ModelSpec& model : TapeModels()) {
      testutil::LetOthersPass(LpdDir(model), build);
      testutil::LetOthersPass(InfDir(model), build);
    }
    testutil::LetOthersPass(Vantrel("/bin"), build);
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_TRUE(setup_error_.empty()) << setup_error_;
    std::string printcap;
    for (const ModelSpec& model : TapeModels()) {
      printcap += PrintcapEntry(model);
      const std::string device = Device(std::string(model.code));
      // Owned like a printer device node: lpd prints as a member of "lp".
      testutil::WriteFile(device, "");
      const struct group* lp = ::getgrnam("lp");
      ASSERT_NE(lp, nullptr);
      ASSERT_EQ(::chown(device.c_str(), 0, lp->gr_gid), 0);
      ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
    }
    ASSERT_TRUE(lpd_.Start(printcap)) << lpd_.error();
  }

  // Sends `file` to `queue` and waits until lpd is done with it.
  void Print(const std::string& queue, const std::string& file) {
    RunResult lpr = lpd_.Client("lpr", {"-P" + queue, file});
    ASSERT_EQ(lpr.status, 0) << lpr.out << lpr.err;
    ASSERT_TRUE(lpd_.WaitIdle(queue)) << lpd_.Client("lpq", {"-P" + queue, "-L"}).out;
  }

  // What the installed input filter makes of `file`, run by hand.
  static RunResult FilterByHand(const ModelSpec& model, const std::string& file) {
    testutil::RunOptions options;
    options.stdin_data = ReadFile(file);
    const std::string labelif = LpdDir(model) + "/labelif_" + std::string(model.code);
    return RunProgram(labelif, {labelif, "-P" + std::string(model.code)}, options);
  }

  std::string Log(const std::string& queue) {
    return lpd_.Client("lpq", {"-P" + queue, "-L"}).out + ReadFile(lpd_.base_dir() + "/lpd.log");
  }

  static inline std::string skip_;
  static inline std::string setup_error_;
  testutil::TempDir work_;
  testutil::PrivateLpd lpd_{LABEL_LPRNG_ROOT, std::string(fixedpaths::kTmpDir) + "/private-lpd"};
};

TEST_F(LpdPrintE2e, PdfPostScriptAndPpmJobsPrintOnEveryModelsQueue) {
  const std::string ps = LABEL_SOURCE_DIR "/models/sample_label.ps";
  const std::string pdf = work_ / "sample_label.pdf";
  RunResult made = RunProgram("/usr/bin/ps2pdf", {"ps2pdf", ps, pdf});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string ppm = work_ / "page.ppm";
  testutil::WriteFile(ppm, testutil::BarPageImage(70, 353));

  for (const ModelSpec& model : TapeModels()) {
    const std::string queue(model.code);
    for (const std::string& job : {pdf, ps, ppm}) {
      SCOPED_TRACE(queue + " " + job);
      const RunResult expected = FilterByHand(model, job);
      ASSERT_EQ(expected.status, 0) << expected.err;
      const labelimaging::DecodedStream decoded = Decode(expected.out);
      ASSERT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
      ASSERT_EQ(decoded.sheets.size(), 1u);
      EXPECT_GT(SetDots(decoded.sheets[0]), 100);

      testutil::WriteFile(Device(queue), "");
      ASSERT_NO_FATAL_FAILURE(Print(queue, job));
      EXPECT_BYTES_EQ(expected.out, ReadFile(Device(queue)));
    }
  }
}

TEST_F(LpdPrintE2e, JobTheFilterRefusesEndsAsFailedAndTheQueueGoesOn) {
  const ModelSpec& model = *FindModel("lw4100dx");
  const std::string queue(model.code);
  const std::string junk = work_ / "junk.txt";
  testutil::WriteFile(junk, "this is neither an image nor a document\n");
  ASSERT_NO_FATAL_FAILURE(Print(queue, junk));
  EXPECT_EQ(ReadFile(Device(queue)), "");
  // lpq lists the job as failed, with the filter's reason in its status.
  const std::string listed = lpd_.Client("lpq", {"-P" + queue}).out;
  EXPECT_NE(listed.find("\nerror "), std::string::npos) << listed;
  const std::string status = lpd_.Client("lpq", {"-P" + queue, "-L"}).out;
  EXPECT_NE(status.find("status 'JABORT'"), std::string::npos) << Log(queue);
  EXPECT_EQ(status.find("status 'JSUCC'"), std::string::npos) << Log(queue);
  EXPECT_NE(status.find("labelif: "), std::string::npos) << status;

  // The next job prints: a refused job does not stop the queue.
  const std::string ppm = work_ / "page.ppm";
  testutil::WriteFile(ppm, testutil::BarPageImage(70, 353));
  ASSERT_NO_FATAL_FAILURE(Print(queue, ppm));
  EXPECT_BYTES_EQ(FilterByHand(model, ppm).out, ReadFile(Device(queue)));
}

// A PDF is drawn by labelplace with Poppler; what Poppler cannot open goes
// to Ghostscript, with a line saying so; a PDF that needs a password or
// has a page larger than any label is refused with the reason.
TEST_F(LpdPrintE2e, PdfsPopplerCannotDrawAreRefusedWithTheirReason) {
  const ModelSpec& model = *FindModel("lw4100dx");
  const std::string broken = work_ / "broken.pdf";
  testutil::WriteFile(broken, "%PDF-1.4\nthis is not a PDF body\n%%EOF\n");
  const std::string huge = work_ / "huge.pdf";
  testutil::WriteFile(huge, testutil::MinimalPdf({14400, 14400, 0, "0 g 0 0 100 100 re f"}));
  const std::string locked = work_ / "locked.pdf";
  testutil::PdfOfPostScript(testutil::FeaturePage(12, 50, false), work_ / "locked.ps", locked,
                            {"-sOwnerPassword=owner", "-sUserPassword=user"});
  struct Case {
    const char* what;
    std::string pdf;
    std::vector<std::string> lines;  // on standard error, in this order
  } cases[] = {
      {"neither Poppler nor Ghostscript can read it", broken,
       {"labelif: Poppler cannot open the PDF document; Ghostscript renders it instead\n",
        "labelif: the rendered pages cannot be placed on the label\n"}},
      {"a page of 200 inches", huge,
       {"labelif: Page 1 is 5080.0 x 5080.0 mm: larger than any label (at most 1000 mm a side).\n"}},
      {"encrypted with a password to open it", locked,
       {"labelif: the PDF document is encrypted and cannot be opened without its password\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult by_hand = FilterByHand(model, c.pdf);
    EXPECT_EQ(by_hand.status, 2) << by_hand.err;
    EXPECT_EQ(by_hand.out, "");
    size_t at = 0;
    for (const std::string& line : c.lines) {
      at = by_hand.err.find(line, at);
      EXPECT_NE(at, std::string::npos) << line << "\n" << by_hand.err;
    }
  }
}

// tzpapertoollpr also has the model's CUPS tool record the format in a CUPS
// queue of the same name, and fails when that fails; a private scheduler
// with such a queue stands in for the machine's.
TEST_F(LpdPrintE2e, FormatAddedWithTheLabelFormatToolPrintsAtItsSize) {
  const ModelSpec& model = *FindModel("lw4100dx");
  const std::string queue(model.code);
  testutil::CupsScheduler scheduler(std::string(fixedpaths::kTmpDir) + "/private-cupsd",
                                    testutil::ParentDir(fixedpaths::kCupsPpdDir));
  ASSERT_TRUE(scheduler.Start()) << scheduler.error();
  ASSERT_TRUE(scheduler.AddQueue(queue, std::string(LABEL_PPD_INSTALL_DIR) + "/" + PpdFileName(model)))
      << scheduler.error();

  const std::string tool = LpdDir(model) + "/tzpapertoollpr_" + queue;
  testutil::RunOptions options;
  options.env = scheduler.Env();
  RunResult added = RunProgram(tool, {tool, "-P", queue, "-n", "Box Label", "-w", "18", "-h", "70"}, options);
  ASSERT_EQ(added.status, 0) << added.out << added.err;
  const std::string settings = Vantrel("/" + queue + "/bin/labelsettings_" + queue);
  RunResult selected = RunProgram(settings, {settings, "-P", queue, "-media", "Box Label"});
  ASSERT_EQ(selected.status, 0) << selected.out << selected.err;

  // The format's size in dots, as the tool wrote it.
  const std::string paperinf = ReadFile(InfDir(model) + "/" + PaperInfFileName(model));
  const size_t at = paperinf.find("/Box Label:\t");
  ASSERT_NE(at, std::string::npos) << paperinf;
  int width = 0;
  int length = 0;
  ASSERT_EQ(std::sscanf(paperinf.c_str() + at, "/Box Label:\t%d\t%d", &width, &length), 2);

  const std::string ps = LABEL_SOURCE_DIR "/models/sample_label.ps";
  ASSERT_NO_FATAL_FAILURE(Print(queue, ps));
  const std::string printed = ReadFile(Device(queue));
  const labelimaging::DecodedStream decoded = Decode(printed);
  ASSERT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error) << Log(queue);
  ASSERT_EQ(decoded.sheets.size(), 1u);
  const labelimaging::Sheet& sheet = decoded.sheets[0];
  EXPECT_EQ(sheet.settings.tape_mm, 18);
  EXPECT_EQ(static_cast<int>(sheet.line_count), length);
  EXPECT_EQ(sheet.layout.printable_dots, width);
  EXPECT_GT(SetDots(sheet), 100);
}

// The placement rule of the CUPS filter and the printer application: a page
// of the label's size prints at 1:1, centred, landscape as it stands and
// portrait top row first, the orientation mark (the stripe at the low dots)
// where the CUPS placement table expects it; a page of another size is
// fitted, with one "labelif:" line saying so.
TEST_F(LpdPrintE2e, PagesArePlacedByTheRuleOfTheCupsFilter) {
  const ModelSpec& model = *FindModel("lw4100dx");
  const std::string queue(model.code);
  const std::string settings = Vantrel("/" + queue + "/bin/labelsettings_" + queue);
  RunResult selected = RunProgram(settings, {settings, "-P", queue, "-media", "tzS12mm"});
  ASSERT_EQ(selected.status, 0) << selected.out << selected.err;

  const std::string landscape_ps = work_ / "landscape.ps";
  testutil::WriteFile(landscape_ps, testutil::FeaturePage(12, 50, false));
  struct Case {
    const char* what;
    std::string job;
  } cases[] = {
      {"landscape 50 x 12 mm PDF", MakePdf(testutil::FeaturePage(12, 50, false), work_ / "landscape.pdf")},
      {"portrait 12 x 50 mm PDF", MakePdf(testutil::FeaturePage(12, 50, true), work_ / "portrait.pdf")},
      {"landscape 50 x 12 mm PostScript", landscape_ps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult by_hand = FilterByHand(model, c.job);
    ASSERT_EQ(by_hand.status, 0) << by_hand.err;
    EXPECT_EQ(by_hand.err.find("labelif:"), std::string::npos) << "a page of the label's size is no news";
    testutil::WriteFile(Device(queue), "");
    ASSERT_NO_FATAL_FAILURE(Print(queue, c.job));
    const std::string printed = ReadFile(Device(queue));
    EXPECT_BYTES_EQ(by_hand.out, printed);
    const labelimaging::DecodedStream decoded = Decode(printed);
    ASSERT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error) << Log(queue);
    ASSERT_EQ(decoded.sheets.size(), 1u);
    const labelimaging::Sheet& sheet = decoded.sheets[0];
    EXPECT_EQ(sheet.line_count, 353u);
    EXPECT_EQ(sheet.settings.tape_mm, 12);
    testutil::ExpectFeatures(SheetPicture(sheet), sheet.layout.first_dot,
                             sheet.layout.first_dot + sheet.layout.printable_dots - 1, false, c.what);
  }

  // The sample label sets no page size: it is drawn on the label's page and
  // prints exactly as that page rendered straight for labelfilter.
  {
    const std::string sample = LABEL_SOURCE_DIR "/models/sample_label.ps";
    const std::string page = work_ / "sample.ppm";
    RunResult rendered = RunProgram("/usr/bin/gs", {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw",
                                                    "-r180", "-g70x353", "-dFIXEDMEDIA", "-sOutputFile=" + page,
                                                    sample});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const std::string filter = Vantrel("/bin/labelfilter");
    const std::string inf = InfDir(model);
    testutil::RunOptions options;
    options.stdin_data = ReadFile(page);
    RunResult direct = RunProgram(filter, {filter, "-P", queue, "-pi", inf + "/" + PaperInfFileName(model), "-rc",
                                           inf + "/" + RcFileName(model), "-out", "cat"}, options);
    ASSERT_EQ(direct.status, 0) << direct.err;
    testutil::WriteFile(Device(queue), "");
    ASSERT_NO_FATAL_FAILURE(Print(queue, sample));
    EXPECT_BYTES_EQ(direct.out, ReadFile(Device(queue)));
    EXPECT_EQ(FilterByHand(model, sample).err.find("labelif:"), std::string::npos);
  }

  // A4 is fitted (the 100 mm square to 70 of 1488 pixels), centred, and
  // the job's status says so in one line.
  {
    const std::string a4 = MakePdf(testutil::A4Square(), work_ / "a4.pdf");
    const std::string info =
        "labelif: Page 1 is 210.0 x 297.0 mm, not the label size 12.0 x 50.0 mm (tzS12mm): scaled to 4.7 %, centred\n";
    const RunResult by_hand = FilterByHand(model, a4);
    ASSERT_EQ(by_hand.status, 0) << by_hand.err;
    // Exactly one line of the filter's own.
    EXPECT_NE(by_hand.err.find(info), std::string::npos) << by_hand.err;
    EXPECT_EQ(by_hand.err.find("labelif:"), by_hand.err.rfind("labelif:")) << by_hand.err;
    testutil::WriteFile(Device(queue), "");
    ASSERT_NO_FATAL_FAILURE(Print(queue, a4));
    const std::string printed = ReadFile(Device(queue));
    EXPECT_BYTES_EQ(by_hand.out, printed);
    const labelimaging::DecodedStream decoded = Decode(printed);
    ASSERT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
    ASSERT_EQ(decoded.sheets.size(), 1u);
    const labelimaging::Sheet& sheet = decoded.sheets[0];
    const testutil::Features f = testutil::FindFeatures(SheetPicture(sheet));
    const double side = 100 * testutil::kDotsPerMm * 70 / 1488;
    EXPECT_NEAR(f.last_dark - f.first_dark + 1, side, 2.5);
    EXPECT_NEAR(f.last_dot - f.first_dot + 1, side, 2.5);
    EXPECT_NEAR((f.first_dark + f.last_dark) / 2.0, 176, 1.5) << "centred along";
    EXPECT_NEAR((f.first_dot + f.last_dot) / 2.0, sheet.layout.first_dot + (sheet.layout.printable_dots - 1) / 2.0, 1.5)
        << "centred across";
    const std::string status = lpd_.Client("lpq", {"-P" + queue, "-L"}).out;
    EXPECT_NE(status.find(info.substr(0, info.size() - 1)), std::string::npos) << status;
  }

  // What the user sees of the landscape label: labelpreview's picture.
  testutil::WriteFile(Device(queue), "");
  ASSERT_NO_FATAL_FAILURE(Print(queue, cases[0].job));
  const std::string job = std::string(LABEL_BINARY_DIR) + "/models/lpd_landscape_12x50.prn";
  testutil::WriteFile(job, ReadFile(Device(queue)));
  RunResult preview = RunProgram(LABELPREVIEW_PATH, {"labelpreview", job});
  EXPECT_EQ(preview.status, 0) << preview.out << preview.err;
}

}  // namespace
}  // namespace models
