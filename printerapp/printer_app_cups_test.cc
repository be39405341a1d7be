// A CUPS queue set up the IPP Everywhere way (lpadmin -m everywhere) in a
// private scheduler, pointing at a running label-printer-app: a PDF label
// made with cairo goes through CUPS's own filters and backend into the
// app, and arrives on the app's file: device at its size and the right way
// round. The device stream is decoded with labelpreview and the label's
// marks are found where the PDF put them, dot for dot.
#include <cups/ipp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "printerapp/media_names.h"
#include "tests/label_reading.h"
#include "tests/pbm_reader.h"
#include "tests/print_server.h"
#include "tests/printer_app_server.h"
#include "tests/sleep_ms.h"
#include "tests/testutil.h"

namespace {

using testutil::PrintServer;
using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;
const std::string kPreview = LABELPREVIEW_PATH;
constexpr char kPython[] = "/usr/bin/python3";
constexpr double kDotsPerMm = printerapp::kDotsPerInch / 25.4;
// The 12 mm tape's printable dots as labelpreview reports them.
constexpr int kFirstDot = 29;
constexpr int kDots = 70;

// A filled rectangle of the label in millimetres from the page's top left.
struct Mark {
  double left, top, width, height;
};
// A tall one near the top left and a small one near the bottom right: a
// label printed turned, mirrored or scaled moves them.
const Mark kMarks[] = {{1, 2, 5, 20}, {6, 44, 3, 4}};

// A PDF of `pages` pages of `width` x `length` millimetres with `marks`,
// drawn by cairo.
std::string MakePdf(const std::string& path, double width, double length, int pages,
                    const std::vector<Mark>& marks = {std::begin(kMarks), std::end(kMarks)}) {
  std::ostringstream script;
  script << "import cairo, sys\n"
         << "mm = 72 / 25.4\n"
         << "s = cairo.PDFSurface(sys.argv[1], " << width << " * mm, " << length << " * mm)\n"
         << "c = cairo.Context(s)\n"
         << "for _ in range(" << pages << "):\n";
  for (const Mark& m : marks) {
    script << "    c.rectangle(" << m.left << " * mm, " << m.top << " * mm, " << m.width << " * mm, " << m.height
           << " * mm)\n    c.fill()\n";
  }
  script << "    c.show_page()\ns.finish()\n";
  const testutil::RunResult r = testutil::RunProgram(kPython, {"python3", "-c", script.str(), path});
  return r.status == 0 ? "" : "cairo failed: " + r.out + r.err;
}

// One sheet as labelpreview writes it: lines of 128 dots, dark or not.
using Sheet = testutil::Picture;
using testutil::ReadPbm;

struct Box {
  int first_line = -1, last_line = -1, low_dot = 1 << 20, high_dot = -1, count = 0;
};

// The dark dots of lines [from, to).
Box DarkBox(const Sheet& sheet, int from, int to) {
  Box box;
  for (int y = from; y < std::min(to, sheet.height); ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      if (!sheet.dark[static_cast<size_t>(y) * sheet.width + x]) continue;
      if (box.first_line < 0) box.first_line = y;
      box.last_line = y;
      box.low_dot = std::min(box.low_dot, x);
      box.high_dot = std::max(box.high_dot, x);
      ++box.count;
    }
  }
  return box;
}

// Where a mark of a portrait page (`width` x `length` millimetres) must
// be: page row r is line r; page column j is dot kFirstDot + kDots - 1 - j
// with the page centred on the printable dots, as on the PPD driver's path.
Box Expected(const Mark& m, double width, double length) {
  (void)length;
  const double shift = (std::lround(width * kDotsPerMm) - kDots) / 2.0;
  const auto across = [&](double mm) { return mm * kDotsPerMm - shift; };
  const auto along = [&](double mm) { return mm * kDotsPerMm; };
  Box box;
  box.first_line = static_cast<int>(std::lround(along(m.top)));
  box.last_line = static_cast<int>(std::lround(along(m.top + m.height))) - 1;
  const int first_column = static_cast<int>(std::lround(across(m.left)));
  const int last_column = static_cast<int>(std::lround(across(m.left + m.width))) - 1;
  box.low_dot = kFirstDot + kDots - 1 - last_column;
  box.high_dot = kFirstDot + kDots - 1 - first_column;
  box.count = (box.last_line - box.first_line + 1) * (box.high_dot - box.low_dot + 1);
  return box;
}

// The app's log lines about jobs, the debug ones left out.
std::string JobLines(const std::string& log) {
  std::istringstream in(testutil::ReadFile(log));
  std::string line, lines;
  while (std::getline(in, line)) {
    if (!line.starts_with("D ") && line.find("[Job ") != std::string::npos) lines += line + "\n";
  }
  return lines;
}

class PrinterAppCups : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<PrinterAppServer>(kApp);
    // CUPS's ipp backend prints without an account.
    ASSERT_TRUE(app_->Start({"-o", "auth-service=none"})) << app_->error();
    ASSERT_TRUE(app_->AddPrinter("tape", "lw4100dx")) << app_->error();
    // The filters run as lp and read the spool under it.
    ASSERT_EQ(::chmod(work_.path().c_str(), 0755), 0);
    cups_ = std::make_unique<PrintServer>(work_ / "sched", work_ / "root");
    ASSERT_TRUE(cups_->StartWithSystemFilters()) << cups_->error();
    ASSERT_TRUE(cups_->AddQueueWith("Q", {"-v", app_->PrinterUri("tape"), "-m", "everywhere"})) << cups_->error();
    // The scheduler makes the queue's PPD from the printer's attributes
    // after lpadmin has returned; a job that comes before it is sent on
    // unconverted (a text file as it is).
    bool ready = false;
    for (int wait = 0; wait < 100 && !ready; ++wait) {
      ready = cups_->RunClient({"lpoptions", "-p", "Q", "-l"}).out.find("PageSize") != std::string::npos;
      if (!ready) testutil::SleepMs(100);
    }
    ASSERT_TRUE(ready) << "the queue has no PPD";
  }

  void TearDown() override {
    if (cups_) cups_->Stop();
  }

  // The sheet a job leaves on the app's device, decoded by labelpreview
  // (PREFIX.bin, PREFIX-1.pbm and PREFIX-1.png under work_).
  Sheet ReadSheet(size_t before, const std::string& name) {
    const std::string stream = testutil::ReadFile(app_->DevicePath("tape")).substr(before);
    const std::string prefix = work_ / name;
    testutil::WriteFile(prefix + ".bin", stream);
    testutil::RunResult r = testutil::RunProgram(kPreview, {"labelpreview", "--pbm", "-o", prefix, prefix + ".bin"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("job: 1 sheet, well formed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tape, 12 mm (printable 70 dots, dots 29 to 98)"), std::string::npos) << r.out;
    // The picture stays in the build tree (cups_labels/) to be looked at.
    testutil::MakeDirs("cups_labels");
    r = testutil::RunProgram(kPreview, {"labelpreview", "-o", "cups_labels/" + name, prefix + ".bin"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    Sheet sheet = ReadPbm(prefix + "-1.pbm");
    EXPECT_EQ(sheet.width, 128);
    return sheet;
  }

  Sheet PrintThroughQueue(const std::string& pdf, const std::vector<std::string>& lp_args, const std::string& name) {
    // PAPPL's file: device appends; this job's stream is what it adds.
    const size_t before = testutil::ReadFile(app_->DevicePath("tape")).size();
    const int job = cups_->Print("Q", pdf, lp_args);
    EXPECT_GT(job, 0) << cups_->error();
    EXPECT_EQ(cups_->WaitJobEnd(job), testutil::kJobCompleted)
        << testutil::ReadFile(cups_->error_log()) << testutil::ReadFile(work_ / "root/ppd/Q.ppd").substr(0, 3000)
        << JobLines(app_->log_path());
    return ReadSheet(before, name);
  }

  Sheet PrintToApp(const std::string& pdf, const std::vector<std::pair<std::string, std::string>>& options,
                   const std::string& name) {
    const size_t before = testutil::ReadFile(app_->DevicePath("tape")).size();
    const int job = app_->PrintBytes("tape", "application/pdf", testutil::ReadFile(pdf), options);
    EXPECT_GT(job, 0) << app_->error();
    const PrinterAppServer::JobEnd end = app_->WaitForJob("tape", job);
    EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << end.message;
    return ReadSheet(before, name);
  }

  testutil::TempDir work_;
  std::unique_ptr<PrinterAppServer> app_;
  std::unique_ptr<PrintServer> cups_;
};

// The label as a user prints it, with the queue's defaults and with the
// tape named either way; every case prints on the 12 mm tape, 1:1 as far
// as CUPS leaves the page alone.
TEST_F(PrinterAppCups, PdfLabelArrivesOneToOne) {
  const std::optional<printerapp::MediaSize> tape = printerapp::MediaSizeOf("tzS12mm");
  ASSERT_TRUE(tape.has_value());
  const std::string pdf = work_ / "label.pdf";
  ASSERT_EQ(MakePdf(pdf, tape->width / 100.0, tape->length / 100.0, 1), "");
  // CUPS names the sizes of the PPD it makes by their dimensions.
  const std::string ppd_size = printerapp::MillimetreText(tape->width) + "x" +
                               printerapp::MillimetreText(tape->length) + "mm";
  ASSERT_EQ(ppd_size, "12x50mm");
  struct Case {
    const char* what;
    std::vector<std::string> lp_args;
  };
  // The tape and the tube of a width are one size to CUPS.
  const Case cases[] = {
      {"the queue's default size", {}},
      {"the PPD's page size", {"-o", "PageSize=" + ppd_size}},
      {"the printer's media name", {"-o", "media=" + tape->pwg_name}},
      {"the tube's media name", {"-o", "media=" + printerapp::MediaSizeOf("tzHS12mm")->pwg_name}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Sheet sheet = PrintThroughQueue(pdf, c.lp_args, "sheet" + std::to_string(++n));
    ASSERT_EQ(sheet.height, printerapp::LinesOfLength(tape->length));
    // What the app made of the page (an INFO line when it scaled it).
    SCOPED_TRACE(JobLines(app_->log_path()));
    // Each mark in its half of the label, exactly where the PDF has it,
    // and solid.
    const int middle = sheet.height / 2;
    const Box found[] = {DarkBox(sheet, 0, middle), DarkBox(sheet, middle, sheet.height)};
    for (size_t i = 0; i < std::size(kMarks); ++i) {
      SCOPED_TRACE("mark " + std::to_string(i));
      const Box want = Expected(kMarks[i], tape->width / 100.0, tape->length / 100.0);
      EXPECT_NEAR(found[i].first_line, want.first_line, 1);
      EXPECT_NEAR(found[i].last_line, want.last_line, 1);
      EXPECT_NEAR(found[i].low_dot, want.low_dot, 1);
      EXPECT_NEAR(found[i].high_dot, want.high_dot, 1);
      EXPECT_EQ(found[i].count, (found[i].last_line - found[i].first_line + 1) *
                                    (found[i].high_dot - found[i].low_dot + 1));
    }
  }
}

// A landscape label as design programs draw it: a stripe 30 mm along and
// 6 mm across, and a 2 mm square at its top left (the label's first lines,
// the tape's low dots), on the tape's size and at lengths of its own.
const Mark kStripe{10, 3, 30, 6};
const Mark kCorner{2, 1, 2, 2};

// Where a mark of a landscape page `across` millimetres high lands: its
// left edge at the first line, its top edge at the low dots, the page
// centred on the printable dots.
Box ExpectedLandscape(const Mark& m, double across) {
  const double shift = (std::lround(across * kDotsPerMm) - kDots) / 2.0;
  Box box;
  box.first_line = static_cast<int>(std::lround(m.left * kDotsPerMm));
  box.last_line = static_cast<int>(std::lround((m.left + m.width) * kDotsPerMm)) - 1;
  box.low_dot = kFirstDot + static_cast<int>(std::lround(m.top * kDotsPerMm - shift));
  box.high_dot = kFirstDot + static_cast<int>(std::lround((m.top + m.height) * kDotsPerMm - shift)) - 1;
  return box;
}

struct DesignCase {
  const char* what;
  double length;                    // the PDF's width: the label's length
  std::vector<std::string> lp_args;  // through the CUPS queue
  std::vector<std::pair<std::string, std::string>> ipp;  // else straight to the app over IPP
  bool through_cups;
  double label_mm;  // the label printed
  int tolerance = 1;  // lines along a mark may move
};

TEST_F(PrinterAppCups, LandscapeLabelsPrintAsDesigned) {
  const DesignCase cases[] = {
      {"12 x 50 mm through the queue's default", 50, {}, {}, true, 50},
      // CUPS's custom size comes a little short of 80 mm (through points)
      // and pdftopdf fits the page to it: the marks move by up to 2 lines.
      {"12 x 80 mm as lp -o media=Custom.12x80mm", 80, {"-o", "media=Custom.12x80mm"}, {}, true, 80, 2},
      {"12 x 80 mm with a custom media-col of 12 x 80 mm", 80, {}, {{"media-size", "1200x8000"}}, false, 80},
      {"12 x 80 mm without a size", 80, {}, {}, false, 80},
  };
  int n = 0;
  for (const DesignCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pdf = work_ / ("design" + std::to_string(++n) + ".pdf");
    ASSERT_EQ(MakePdf(pdf, c.length, 12, 1, {kStripe, kCorner}), "");
    const std::string prefix = "design" + std::to_string(n);
    const Sheet sheet =
        c.through_cups ? PrintThroughQueue(pdf, c.lp_args, prefix) : PrintToApp(pdf, c.ipp, prefix);
    SCOPED_TRACE(JobLines(app_->log_path()));
    // The page's length as Ghostscript renders it (80 mm: 566.9 lines).
    EXPECT_NEAR(sheet.height, printerapp::LinesOfLength(static_cast<int>(c.label_mm * 100)), 1);
    const Box corner = DarkBox(sheet, 0, static_cast<int>(6 * kDotsPerMm));
    const Box stripe = DarkBox(sheet, static_cast<int>(6 * kDotsPerMm), sheet.height);
    for (const auto& [found, mark] : {std::pair{stripe, kStripe}, std::pair{corner, kCorner}}) {
      const Box want = ExpectedLandscape(mark, 12);
      EXPECT_NEAR(found.first_line, want.first_line, c.tolerance);
      EXPECT_NEAR(found.last_line, want.last_line, c.tolerance);
      EXPECT_NEAR(found.low_dot, want.low_dot, 1);
      EXPECT_NEAR(found.high_dot, want.high_dot, 1);
      EXPECT_EQ(found.count, (found.last_line - found.first_line + 1) * (found.high_dot - found.low_dot + 1));
    }
    // 43 dots across and 213 lines along: 1:1.
    EXPECT_NEAR(stripe.high_dot - stripe.low_dot + 1, 43, 1);
    EXPECT_NEAR(stripe.last_line - stripe.first_line + 1, 213, 1);
  }
}

// The sheet's picture turned a quarter clockwise, so that a portrait
// page's text reads upright (a portrait page's top row is the first line,
// its right edge at the low dots).
std::string Upright(const std::string& png, const std::string& out) {
  const testutil::RunResult r = testutil::RunProgram(
      "/bin/sh", {"sh", "-c", "pngtopnm '" + png + "' | pnmflip -cw | pnmtopng > '" + out + "'"});
  EXPECT_EQ(r.status, 0) << r.err;
  return out;
}

// The PPD CUPS makes of the printer names the maker, and gives the 12 mm
// size the margins of the loaded 12 mm tape: its printable width is the
// tape's 70 dots (9.88 mm), not 11.9 mm.
TEST_F(PrinterAppCups, QueueHasTheMakerAndTheTapesMargins) {
  const std::string ppd = testutil::ReadFile(work_ / "root/ppd/Q.ppd");
  EXPECT_NE(ppd.find("*Manufacturer: \"Vantrel\""), std::string::npos) << ppd.substr(0, 1200);
  const std::string area = "*ImageableArea 12x50mm: \"";
  const size_t at = ppd.find(area);
  ASSERT_NE(at, std::string::npos) << ppd;
  std::istringstream values(ppd.substr(at + area.size()));
  double left = 0, bottom = 0, right = 0, top = 0;
  values >> left >> bottom >> right >> top;
  const double points_per_dot = 72.0 / printerapp::kDotsPerInch;
  EXPECT_NEAR(right - left, kDots * points_per_dot, 0.5) << ppd.substr(at, 80);
  EXPECT_NEAR(left, printerapp::MediaSizeOf("tzS12mm")->margin * 72 / 2540.0, 0.05);
}

// A text file through the driverless queue on the 12 mm tape: CUPS lays
// its lines out across the page within the margins the printer publishes
// for the loaded tape, and tesseract reads the first letter of every line
// on the label that comes out (with the smallest tape's margins on every
// size, CUPS wrote into the 1 mm along each edge the tape does not print).
TEST_F(PrinterAppCups, TextLosesNoLetterOnTheTape) {
  const std::vector<std::string> words = {"BOX", "HAT", "KEY", "MUD"};
  std::string text;
  for (const std::string& word : words) text += word + "\n";
  const std::string file = work_ / "words.txt";
  testutil::WriteFile(file, text);
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  const Sheet sheet = PrintThroughQueue(file, {}, "text");
  EXPECT_GT(sheet.height, 0);
  const std::string read = testutil::OcrText(Upright(work_ / "text-1.png", work_ / "text-upright.png"),
                                             static_cast<int>(words.size()));
  for (const std::string& word : words) EXPECT_NE(read.find(word), std::string::npos) << word << " in: " << read;
}

// An A4 page with a frame, fitted by the queue to the 12 mm tape's size:
// both of the frame's long sides print, at the tape's edges.
TEST_F(PrinterAppCups, FittedPageLosesNoEdge) {
  const std::string pdf = work_ / "a4.pdf";
  // A frame 8 mm wide all round the page, nothing else.
  ASSERT_EQ(MakePdf(pdf, 210, 297, 1, {{0, 0, 210, 8}, {0, 289, 210, 8}, {0, 0, 8, 297}, {202, 0, 8, 297}}), "");
  const Sheet sheet = PrintThroughQueue(pdf, {"-o", "print-scaling=fit"}, "fitted");
  SCOPED_TRACE(JobLines(app_->log_path()));
  const Box frame = DarkBox(sheet, 0, sheet.height);
  ASSERT_GT(frame.count, 0);
  // The page's long sides run along the tape at its first and last
  // printable dots.
  EXPECT_LE(frame.low_dot, kFirstDot + 1);
  EXPECT_GE(frame.high_dot, kFirstDot + kDots - 2);
  // Each long side is inked over most of the page's length.
  int both = 0;
  for (int line = frame.first_line; line <= frame.last_line; ++line) {
    const Box edge_low = DarkBox(sheet, line, line + 1);
    both += edge_low.low_dot <= kFirstDot + 2 && edge_low.high_dot >= kFirstDot + kDots - 3 ? 1 : 0;
  }
  EXPECT_GT(both, (frame.last_line - frame.first_line) * 8 / 10);
}

}  // namespace
