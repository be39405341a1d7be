// Where label-printer-app puts every kind of document on the tape: one
// drawing (a bar at the label's start, a mark at its end near the top
// edge) made by Ghostscript as PDF, PWG and Apple raster, PNG and JPEG, at
// the label's size, turned, larger and at 300 dpi, printed on a running
// server, and the sheets decoded from the device's bytes. Each feature
// must be inked where the placement rule puts it and nowhere it would land
// were the page cut, turned or mirrored; a QR code drawn at 300 dpi by
// qrencode must still scan with zbarimg.
#include <cups/cups.h>
#include <cups/raster.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/label_reading.h"
#include "tests/printer_app_server.h"
#include "tests/stream_decode.h"
#include "tests/testutil.h"

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;
using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;
constexpr double kDotsPerMm = 180 / 25.4;
constexpr double kPointsPerMm = 72 / 25.4;
constexpr int kTapeDots = 70;  // the 12 mm tape's printable dots

// A rectangle of the drawing in the label's view: u along the tape (0 at
// the label's start), v across (0 at the edge printed by the lowest dots),
// as fractions of the page's length and width.
struct Area {
  double u0, u1, v0, v1;
};
constexpr Area kBar{0.04, 0.20, 0.20, 0.80};
constexpr Area kMark{0.72, 0.92, 0.20, 0.42};
// Where the mark would be, were the page mirrored across; and a stretch
// the bar or mark would cover, were it turned or mirrored along.
constexpr Area kMarkMirrored{0.72, 0.92, 0.58, 0.80};
constexpr Area kMiddle{0.30, 0.62, 0.20, 0.80};
constexpr Area kEndBottom{0.80, 0.96, 0.58, 0.80};

// How the document is drawn: landscape (the page's width along the tape)
// or portrait (its top row first, its right edge at the lowest dots).
enum class Turn { kLandscape, kPortrait };

// PostScript filling the areas on a page of length x width millimetres.
std::string Drawing(double length_mm, double width_mm, Turn turn, int pages = 1) {
  std::string ps = "%!PS\n";
  for (int page = 0; page < pages; ++page) {
    for (const Area& a : {kBar, kMark}) {
      const double u0 = a.u0 * length_mm, u1 = a.u1 * length_mm, v0 = a.v0 * width_mm, v1 = a.v1 * width_mm;
      double x, y, w, h;
      if (turn == Turn::kLandscape) {
        x = u0, y = width_mm - v1, w = u1 - u0, h = v1 - v0;
      } else {
        x = width_mm - v1, y = length_mm - u1, w = v1 - v0, h = u1 - u0;
      }
      char line[160];
      std::snprintf(line, sizeof line, "%.3f %.3f %.3f %.3f rectfill\n", x * kPointsPerMm, y * kPointsPerMm,
                    w * kPointsPerMm, h * kPointsPerMm);
      ps += line;
    }
    ps += "showpage\n";
  }
  return ps;
}

// Ghostscript's output of the drawing on a page of that size.
std::string Render(const testutil::TempDir& dir, const std::string& ps, double page_w_mm, double page_h_mm,
                   const std::vector<std::string>& device_args) {
  testutil::WriteFile(dir / "drawing.ps", ps);
  std::vector<std::string> args = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                   "-dDEVICEWIDTHPOINTS=" + std::to_string(page_w_mm * kPointsPerMm),
                                   "-dDEVICEHEIGHTPOINTS=" + std::to_string(page_h_mm * kPointsPerMm),
                                   "-dFIXEDMEDIA", "-sOutputFile=" + (dir / "out")};
  args.insert(args.begin() + 5, device_args.begin(), device_args.end());
  args.push_back(dir / "drawing.ps");
  const testutil::RunResult r = testutil::RunProgram("/usr/bin/gs", args);
  EXPECT_EQ(r.status, 0) << r.err;
  return testutil::ReadFile(dir / "out");
}

std::vector<std::string> Raster(const char* device, int dpi) {
  return {"-sDEVICE=" + std::string(device), "-r" + std::to_string(dpi), "-dcupsColorSpace=18",
          "-dcupsBitsPerColor=8"};
}

// Runs a netpbm tool on a PGM.
std::string Netpbm(const testutil::TempDir& dir, const std::string& pgm, const std::string& command) {
  testutil::WriteFile(dir / "page.pgm", pgm);
  const testutil::RunResult r = testutil::RunProgram("/bin/sh", {"sh", "-c", command + " < '" + (dir / "page.pgm") + "'"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// Where a page of the drawing is expected on the sheet: dots and lines per
// millimetre of the page, and where its corner lands.
struct Expected {
  int lines;          // the label's length
  double per_mm;      // sheet dots (and lines) per millimetre of the page
  double line0, dot0;  // the sheet position of the page's corner (u = v = 0)
};

// A page of the label's size at 1:1: the 85 rows of a 12 mm page centred
// on the tape's 70 dots.
Expected OneToOne(double length_mm, double width_mm) {
  return {static_cast<int>(length_mm * kDotsPerMm), kDotsPerMm, 0, -(width_mm * kDotsPerMm - kTapeDots) / 2};
}

// Share of the dots of a page area that are inked, `inset` dots inside
// its edges.
double Ink(const labelimaging::Sheet& sheet, const Expected& e, double length_mm, double width_mm, const Area& a) {
  constexpr double kInset = 4;
  const int line0 = static_cast<int>(std::ceil(e.line0 + a.u0 * length_mm * e.per_mm + kInset));
  const int line1 = static_cast<int>(std::floor(e.line0 + a.u1 * length_mm * e.per_mm - kInset));
  const int dot0 = std::max(0, static_cast<int>(std::ceil(e.dot0 + a.v0 * width_mm * e.per_mm + kInset)));
  const int dot1 = std::min(sheet.layout.printable_dots - 1,
                            static_cast<int>(std::floor(e.dot0 + a.v1 * width_mm * e.per_mm - kInset)));
  int inked = 0, all = 0;
  for (int line = line0; line <= line1 && line < static_cast<int>(sheet.line_count); ++line) {
    for (int dot = dot0; dot <= dot1; ++dot) {
      ++all;
      inked += sheet.Dot(static_cast<uint32_t>(line), sheet.layout.first_dot + dot) ? 1 : 0;
    }
  }
  return all == 0 ? -1 : static_cast<double>(inked) / all;
}

struct PlacementCase {
  const char* name;
  const char* format;
  std::string document;
  Options options;
  double length_mm, width_mm;  // the drawing's page in the label's view
  Expected expected;
  int sheets = 1;
  const char* log = nullptr;  // a line the job's log must hold
};

class PrinterAppPlacement : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new PrinterAppServer(kApp);
    ASSERT_TRUE(server_->Start({"-o", "auth-service=none"})) << server_->error();
    ASSERT_TRUE(server_->AddPrinter("lw", "lw4100dx")) << server_->error();
  }
  static void TearDownTestSuite() {
    if (server_ != nullptr) {
      EXPECT_EQ(server_->Shutdown(), 0);
    }
    delete server_;
    server_ = nullptr;
  }

  // Prints and gives the decoded sheets.
  labelimaging::DecodedStream Print(const std::string& format, const std::string& bytes, const Options& options,
                                    PrinterAppServer::JobEnd* end) {
    testutil::WriteFile(server_->DevicePath("lw"), "");
    const int job = server_->PrintBytes("lw", format, bytes, options);
    EXPECT_GT(job, 0) << server_->error();
    *end = server_->WaitForJob("lw", job);
    return testutil::Decode(testutil::ReadFile(server_->DevicePath("lw")));
  }

  static PrinterAppServer* server_;
  testutil::TempDir dir_;
};

PrinterAppServer* PrinterAppPlacement::server_ = nullptr;

TEST_F(PrinterAppPlacement, EveryFormatIsPlacedByTheRule) {
  const std::string label = Drawing(50, 12, Turn::kLandscape);
  const std::string turned = Drawing(50, 12, Turn::kPortrait);
  const std::string wide = Drawing(100, 24, Turn::kLandscape);
  const Expected label_1to1 = OneToOne(50, 12);
  // 100 x 24 mm fitted on the 12 x 50 mm label: 24 mm to the 70 dots,
  // centred along.
  const double fit = kTapeDots / 24.0;
  const Expected wide_fit{354, fit, (354 - 100 * fit) / 2, 0};
  // Without a size of the job's own: 24 mm to the 70 dots, a label as long
  // as the fitted page.
  const Expected wide_own{static_cast<int>(std::lround(100 * fit)), fit, 0, 0};
  const std::string media = "media-size";
  const std::string pgm_180 = Render(dir_, label, 50, 12, {"-sDEVICE=pgmraw", "-r180"});
  const std::string pgm_300 = Render(dir_, label, 50, 12, {"-sDEVICE=pgmraw", "-r300"});

  std::vector<PlacementCase> cases = {
      {"PDF of the label's size (as the rule has it)", "application/pdf",
       Render(dir_, label, 50, 12, {"-sDEVICE=pdfwrite"}), {}, 50, 12, label_1to1},
      {"PWG raster of the label's size", "image/pwg-raster", Render(dir_, label, 50, 12, Raster("pwgraster", 180)),
       {}, 50, 12, label_1to1},
      {"PWG raster of the label's size, the size named", "image/pwg-raster",
       Render(dir_, label, 50, 12, Raster("pwgraster", 180)), {{media, "1200x5000"}}, 50, 12, label_1to1},
      {"PWG raster of the label's size turned", "image/pwg-raster",
       Render(dir_, turned, 12, 50, Raster("pwgraster", 180)), {}, 50, 12, label_1to1},
      {"PWG raster at 300 dpi", "image/pwg-raster", Render(dir_, label, 50, 12, Raster("pwgraster", 300)), {}, 50,
       12, label_1to1},
      {"Apple raster of the label's size", "image/urf", Render(dir_, label, 50, 12, Raster("appleraster", 180)), {},
       50, 12, label_1to1},
      {"Apple raster turned", "image/urf", Render(dir_, turned, 12, 50, Raster("appleraster", 180)), {}, 50, 12,
       label_1to1},
      {"PWG raster of five labels", "image/pwg-raster",
       Render(dir_, Drawing(50, 12, Turn::kLandscape, 5), 50, 12, Raster("pwgraster", 180)), {}, 50, 12,
       label_1to1, 5},
      {"PWG raster wider than the tape on the named size", "image/pwg-raster",
       Render(dir_, wide, 100, 24, Raster("pwgraster", 180)), {{media, "1200x5000"}}, 100, 24, wide_fit, 1,
       "Page 1 is 100.0 x 24.0 mm, not the label size"},
      {"PWG raster wider than the tape, no size named", "image/pwg-raster",
       Render(dir_, wide, 100, 24, Raster("pwgraster", 180)), {}, 100, 24, wide_own},
      {"PNG at 300 dpi (pHYs)", "image/png", Render(dir_, label, 50, 12, {"-sDEVICE=pnggray", "-r300"}), {}, 50, 12,
       label_1to1},
      {"PNG at 300 dpi (pHYs), the size named", "image/png",
       Render(dir_, label, 50, 12, {"-sDEVICE=pnggray", "-r300"}), {{media, "1200x5000"}}, 50, 12, label_1to1},
      {"PNG without a resolution: its pixels at 180 dpi", "image/png", Netpbm(dir_, pgm_180, "pnmtopng"), {}, 50,
       12, label_1to1},
      {"JPEG at 300 dpi (JFIF)", "image/jpeg", Netpbm(dir_, pgm_300, "pnmtojpeg -density=300x300dpi"), {}, 50, 12,
       label_1to1},
      {"JPEG at 118 dots a centimetre (JFIF)", "image/jpeg", Netpbm(dir_, pgm_300, "pnmtojpeg -density=118x118dpcm"),
       {}, 50, 12, label_1to1},
      {"JPEG without a resolution: its pixels at 180 dpi", "image/jpeg", Netpbm(dir_, pgm_180, "pnmtojpeg"), {}, 50,
       12, label_1to1},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.document.empty());
    PrinterAppServer::JobEnd end;
    const labelimaging::DecodedStream stream = Print(c.format, c.document, c.options, &end);
    EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << end.message;
    ASSERT_TRUE(stream.ok()) << labelimaging::FormatDecodeError(stream.error);
    ASSERT_EQ(stream.sheets.size(), static_cast<size_t>(c.sheets));
    for (const labelimaging::Sheet& sheet : stream.sheets) {
      EXPECT_NEAR(static_cast<int>(sheet.line_count), c.expected.lines, 2);
      EXPECT_GT(Ink(sheet, c.expected, c.length_mm, c.width_mm, kBar), 0.9) << "the bar";
      EXPECT_GT(Ink(sheet, c.expected, c.length_mm, c.width_mm, kMark), 0.9) << "the mark";
      EXPECT_LT(Ink(sheet, c.expected, c.length_mm, c.width_mm, kMarkMirrored), 0.05) << "mirrored across";
      EXPECT_LT(Ink(sheet, c.expected, c.length_mm, c.width_mm, kMiddle), 0.05) << "the middle";
      EXPECT_LT(Ink(sheet, c.expected, c.length_mm, c.width_mm, kEndBottom), 0.05) << "turned or mirrored along";
    }
    EXPECT_EQ(end.impressions_completed, c.sheets);
    if (c.log != nullptr) {
      EXPECT_NE(testutil::ReadFile(server_->log_path()).find(c.log), std::string::npos) << c.log;
    }
  }
}

// A QR code qrencode draws at 300 dpi prints at its size (92 pixels, 7.8
// mm: 55 lines, not the 92 it would take at 180 dpi) and scans.
TEST_F(PrinterAppPlacement, QrCodeAt300DpiScans) {
  const std::string data = "LABEL-300DPI-1234";
  const testutil::RunResult qr = testutil::RunProgram(
      "/usr/bin/qrencode", {"qrencode", "-d", "300", "-s", "4", "-m", "1", "-o", dir_ / "qr.png", data});
  ASSERT_EQ(qr.status, 0) << qr.err;
  PrinterAppServer::JobEnd end;
  const labelimaging::DecodedStream stream =
      Print("image/png", testutil::ReadFile(dir_ / "qr.png"), {{"halftone-method", "threshold"}}, &end);
  EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << end.message;
  ASSERT_TRUE(stream.ok()) << labelimaging::FormatDecodeError(stream.error);
  ASSERT_EQ(stream.sheets.size(), 1u);
  EXPECT_NEAR(static_cast<int>(stream.sheets[0].line_count), 55, 1);
  ASSERT_TRUE(testutil::WriteSheetPng(stream.sheets[0], 4, dir_ / "sheet.png"));
  EXPECT_EQ(testutil::ZbarRead(dir_ / "sheet.png"), data);
}

// PWG raster of 8-bit grey pages of these sizes at 180 dpi, written by
// libcups: each page inked all over, except a page of more than 10000
// pixels a side, which is a header alone (refused before its pixels).
std::string PwgPages(const std::vector<std::pair<unsigned, unsigned>>& sizes) {
  std::string bytes;
  cups_raster_t* raster = cupsRasterOpenIO(
      [](void* out, unsigned char* data, size_t size) -> ssize_t {
        static_cast<std::string*>(out)->append(reinterpret_cast<char*>(data), size);
        return static_cast<ssize_t>(size);
      },
      &bytes, CUPS_RASTER_WRITE_PWG);
  for (const auto& [width, height] : sizes) {
    cups_page_header2_t header;
    EXPECT_TRUE(cupsRasterInitPWGHeader(&header, pwgMediaForPWG("om_small_12x50mm"), "sgray_8", 180, 180,
                                        "one-sided", nullptr));
    header.cupsWidth = width;
    header.cupsHeight = height;
    header.cupsBytesPerLine = width;
    EXPECT_TRUE(cupsRasterWriteHeader2(raster, &header));
    if (width <= 10000 && height <= 10000) {
      std::string page(static_cast<size_t>(width) * height, '\x20');
      cupsRasterWritePixels(raster, reinterpret_cast<unsigned char*>(page.data()), static_cast<unsigned>(page.size()));
    }
  }
  cupsRasterClose(raster);
  return bytes;
}

struct RefusedCase {
  const char* name;
  std::vector<std::pair<unsigned, unsigned>> pages;
  int labels;  // sheets sent, and impressions completed
};

// A page refused counts no impression: job-impressions-completed is the
// labels that reached the printer, and the job is aborted, not completed.
TEST_F(PrinterAppPlacement, RefusedPagesCountNoImpression) {
  constexpr std::pair<unsigned, unsigned> kLabel{70, 354}, kHuge{100000, 100000};
  const std::vector<RefusedCase> cases = {
      {"a page larger than any label", {kHuge}, 0},
      // The job is aborted; the labels before the refused page print.
      {"two labels, then a page larger than any label", {kLabel, kLabel, kHuge}, 2},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterAppServer::JobEnd end;
    const labelimaging::DecodedStream stream = Print("image/pwg-raster", PwgPages(c.pages), {}, &end);
    EXPECT_EQ(end.state, IPP_JSTATE_ABORTED) << end.message;
    EXPECT_EQ(stream.sheets.size(), static_cast<size_t>(c.labels));
    EXPECT_EQ(end.impressions_completed, c.labels);
  }
}

}  // namespace
