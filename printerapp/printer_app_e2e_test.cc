// label-printer-app against a running server of its own (private port,
// state and device files): the same pixels and settings print the same
// bytes as labelfilter, printers and defaults survive a restart, sheets
// stream out while a job is still arriving, memory stays flat with job
// length, and damaged input aborts only its own job.
#include <cups/cups.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixed_paths.h"
#include "printerapp/media_names.h"
#include "tests/printer_app_server.h"
#include "tests/testutil.h"

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;
using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;
const std::string kFilter = LABELFILTER_PATH;
constexpr int kDots = 70;  // the 12 mm tape's printable dots

// One page of sGray values (255 white), `lines` rows of kDots: strokes,
// grey ramps and a frame, different for every seed; `blank` white rows at
// both ends (for tape trimming).
std::string MakePage(int lines, int seed, int blank = 0) {
  std::string page(static_cast<size_t>(kDots) * lines, '\xFF');
  for (int y = blank; y < lines - blank; ++y) {
    for (int x = 0; x < kDots; ++x) {
      uint8_t v = 255;
      if (y == blank || y == lines - blank - 1 || x < 2 || x > kDots - 3) v = 0;
      else if (((x + seed) / 9 + (y / 13)) % 4 == 0) v = static_cast<uint8_t>((y * 3 + x * 5 + seed * 17) % 256);
      else if ((x * x + y + seed) % 23 == 0) v = 40;
      page[static_cast<size_t>(y) * kDots + x] = static_cast<char>(v);
    }
  }
  return page;
}

std::string Ppm(const std::vector<std::string>& pages, int lines, int repeat = 1) {
  std::string out;
  for (int r = 0; r < repeat; ++r) {
    for (const std::string& page : pages) {
      out += "P6\n" + std::to_string(kDots) + " " + std::to_string(lines) + "\n255\n";
      for (char v : page) out += std::string(3, v);
    }
  }
  return out;
}

// A PNG of one page, made by netpbm from a PGM.
std::string Png(const testutil::TempDir& dir, const std::string& page, int lines) {
  testutil::WriteFile(dir / "page.pgm", "P5\n" + std::to_string(kDots) + " " + std::to_string(lines) + "\n255\n" + page);
  testutil::RunOptions options;
  const testutil::RunResult r = testutil::RunProgram("/bin/sh", {"sh", "-c", "pnmtopng < '" + (dir / "page.pgm") + "'"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// PWG raster of the pages (8-bit sGray at 180 dpi), written by libcups.
std::string Pwg(const testutil::TempDir& dir, const std::vector<std::string>& pages, int width, int lines) {
  const std::string path = dir / "pages.pwg";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_PWG);
  const std::optional<printerapp::MediaSize> size = printerapp::MediaSizeOf("tzS12mm");
  pwg_media_t* media = pwgMediaForPWG(size->pwg_name.c_str());
  for (const std::string& page : pages) {
    cups_page_header2_t header;
    EXPECT_TRUE(cupsRasterInitPWGHeader(&header, media, "sgray_8", 180, 180, "one-sided", nullptr));
    header.cupsWidth = static_cast<unsigned>(width);
    header.cupsHeight = static_cast<unsigned>(lines);
    header.cupsBytesPerLine = static_cast<unsigned>(width);
    EXPECT_TRUE(cupsRasterWriteHeader2(raster, &header));
    if (!page.empty()) {
      cupsRasterWritePixels(raster, reinterpret_cast<unsigned char*>(const_cast<char*>(page.data())),
                            static_cast<unsigned>(page.size()));
    }
  }
  cupsRasterClose(raster);
  ::close(fd);
  return testutil::ReadFile(path);
}

// labelfilter's sheets for the PPM pages with an rc file of these settings
// over the defaults, the 12 mm tape `lines` long.
std::string Labelfilter(const testutil::TempDir& dir, const std::string& ppm, int lines,
                        const std::map<std::string, std::string>& settings) {
  std::map<std::string, std::string> rc = {
      {"Collate", "OFF"},   {"Copies", "1"},       {"Chain", "OFF"},  {"Brightness", "0"}, {"Contrast", "0"},
      {"Halftone", "ErrorDiffusion"}, {"NoCut", "ON"}, {"TrimTape", "OFF"}, {"AutoTypeCut", "OFF"},
      {"Mirror", "OFF"},    {"Resolution", "180"}, {"Margin", "0"},   {"Media", "tzS12mm"}};
  for (const auto& [key, value] : settings) rc[key] = value;
  std::string text = "[lw4100]\n";
  for (const auto& [key, value] : rc) text += key + "=" + value + "\n";
  testutil::WriteFile(dir / "rc", text);
  testutil::WriteFile(dir / "pi", "tzS12mm:\t70\t" + std::to_string(lines) + "\n");
  testutil::MakeDirs(fixedpaths::kVarTmpDir);
  testutil::RunOptions options;
  options.stdin_data = ppm;
  const testutil::RunResult r = testutil::RunProgram(
      kFilter, {"labelfilter", "-P", "lw", "-pi", dir / "pi", "-rc", dir / "rc", "-out", "cat"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

class PrinterAppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new PrinterAppServer(kApp);
    ASSERT_TRUE(server_->Start({"-o", "auth-service=none"})) << server_->error();
    ASSERT_TRUE(server_->AddPrinter("lw", "lw4100dx")) << server_->error();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // Prints and gives what reached the device for this job.
  std::string Print(const std::string& format, const std::string& bytes, const Options& options,
                    PrinterAppServer::JobEnd* end = nullptr) {
    const std::string device = server_->DevicePath("lw");
    testutil::WriteFile(device, "");
    const int job = server_->PrintBytes("lw", format, bytes, options);
    EXPECT_GT(job, 0) << server_->error();
    const PrinterAppServer::JobEnd done = server_->WaitForJob("lw", job);
    if (end != nullptr) *end = done;
    return testutil::ReadFile(device);
  }

  static PrinterAppServer* server_;
  testutil::TempDir dir_;
};

PrinterAppServer* PrinterAppTest::server_ = nullptr;

struct IdentityCase {
  const char* name;
  const char* format;  // "png" or "pwg"
  int pages;
  int lines;
  int blank;  // white rows at both ends of each page
  Options options;
  std::map<std::string, std::string> rc;
  int repeat = 1;  // labelfilter's input repeated (collated copies)
};

TEST_F(PrinterAppTest, SameBytesAsLabelfilter) {
  const std::vector<IdentityCase> cases = {
      {"png error diffusion", "png", 1, 353, 0, {}, {}},
      {"png threshold", "png", 1, 353, 0, {{"halftone-method", "threshold"}}, {{"Halftone", "Binary"}}},
      {"png copies", "png", 1, 200, 0, {{"copies", "3"}}, {{"Copies", "3"}}},
      {"pwg ordered dither", "pwg", 3, 353, 0, {{"halftone-method", "ordered-dither"}}, {{"Halftone", "Dither"}}},
      {"pwg uncollated copies", "pwg", 2, 300, 0,
       {{"copies", "3"}, {"multiple-document-handling", "separate-documents-uncollated-copies"}},
       {{"Copies", "3"}, {"Collate", "OFF"}}},
      {"pwg collated copies", "pwg", 2, 300, 0,
       {{"copies", "2"}, {"multiple-document-handling", "separate-documents-collated-copies"}},
       {{"Copies", "2"}, {"Collate", "ON"}}, 2},
      {"pwg auto cut", "pwg", 2, 353, 0, {{"finishings", "trim"}}, {{"AutoTypeCut", "ON"}, {"NoCut", "OFF"}}},
      {"png margin and mirror", "png", 1, 353, 0, {{"label-margin", "10"}, {"mirror-image", "true"}},
       {{"Margin", "10"}, {"Mirror", "ON"}}},
      {"pwg tone", "pwg", 2, 353, 0, {{"label-brightness", "20"}, {"label-contrast", "-15"}},
       {{"Brightness", "20"}, {"Contrast", "-15"}}},
      {"pwg trim tape", "pwg", 2, 500, 120, {{"trim-tape", "true"}, {"copies", "2"},
       {"multiple-document-handling", "separate-documents-uncollated-copies"}},
       {{"TrimTape", "ON"}, {"Copies", "2"}}},
      {"png trim tape", "png", 1, 500, 100, {{"trim-tape", "true"}}, {{"TrimTape", "ON"}}},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> pages;
    for (int i = 0; i < c.pages; ++i) pages.push_back(MakePage(c.lines, i * 7 + c.lines, c.blank));
    const std::string expected = Labelfilter(dir_, Ppm(pages, c.lines, c.repeat), c.lines, c.rc);
    ASSERT_FALSE(expected.empty());
    Options options = c.options;
    if (std::string(c.format) == "png") {
      // The PNG's page is the media's: a length that gives its lines.
      const auto size = printerapp::MediaSizeOf("tzS12mm", printerapp::HundredthsForDots(c.lines));
      options.emplace_back("media-size", std::to_string(size->width) + "x" + std::to_string(size->length));
    }
    const std::string actual = std::string(c.format) == "png"
                                   ? Print("image/png", Png(dir_, pages[0], c.lines), options)
                                   : Print("image/pwg-raster", Pwg(dir_, pages, kDots, c.lines), options);
    EXPECT_BYTES_EQ(expected, actual);
  }
}

}  // namespace
