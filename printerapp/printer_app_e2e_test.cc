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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixed_paths.h"
#include "printerapp/media_names.h"
#include "tests/ghostscript_pdf.h"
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

// A PDF of one square page `points` wide, made by Ghostscript.
std::string SquarePagePdf(const testutil::TempDir& dir, int points) {
  const std::string size = std::to_string(points);
  testutil::PdfOfPostScript("0 0 moveto 72 72 lineto stroke showpage\n", dir / "square.ps", dir / "square.pdf",
                            {"-dDEVICEWIDTHPOINTS=" + size, "-dDEVICEHEIGHTPOINTS=" + size, "-dFIXEDMEDIA"});
  return testutil::ReadFile(dir / "square.pdf");
}

// A PDF encrypted with a password to open it.
std::string LockedPdf(const testutil::TempDir& dir) {
  testutil::PdfOfPostScript("0 0 moveto 72 72 lineto stroke showpage\n", dir / "locked.ps", dir / "locked.pdf",
                            {"-sOwnerPassword=owner", "-sUserPassword=user"});
  return testutil::ReadFile(dir / "locked.pdf");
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

// PWG raster written page by page: each page's bytes as soon as libcups
// has written them.
class PwgStream {
 public:
  PwgStream() { raster_ = cupsRasterOpenIO(&PwgStream::Take, this, CUPS_RASTER_WRITE_PWG); }
  ~PwgStream() {
    if (raster_ != nullptr) cupsRasterClose(raster_);
  }
  // The bytes of one more page (the stream's sync word before the first).
  std::string Page(const std::string& page, unsigned width, unsigned lines) {
    const std::optional<printerapp::MediaSize> size = printerapp::MediaSizeOf("tzS12mm");
    cups_page_header2_t header;
    EXPECT_TRUE(cupsRasterInitPWGHeader(&header, pwgMediaForPWG(size->pwg_name.c_str()), "sgray_8", 180, 180,
                                        "one-sided", nullptr));
    header.cupsWidth = width;
    header.cupsHeight = lines;
    header.cupsBytesPerLine = width;
    EXPECT_TRUE(cupsRasterWriteHeader2(raster_, &header));
    if (!page.empty()) {
      cupsRasterWritePixels(raster_, reinterpret_cast<unsigned char*>(const_cast<char*>(page.data())),
                            static_cast<unsigned>(page.size()));
    }
    return std::move(bytes_);
  }

 private:
  static ssize_t Take(void* self, unsigned char* data, size_t size) {
    static_cast<PwgStream*>(self)->bytes_.append(reinterpret_cast<char*>(data), size);
    return static_cast<ssize_t>(size);
  }
  cups_raster_t* raster_ = nullptr;
  std::string bytes_;
};

// Bytes of each whole sheet at the start of a job stream (the byte count
// of a sheet stands in its command part).
std::vector<size_t> SheetSizes(const std::string& stream) {
  std::vector<size_t> sizes;
  size_t at = 0;
  while (at + 8 <= stream.size()) {
    uint32_t count = 0;
    for (int k = 3; k >= 0; --k) count = count << 8 | static_cast<uint8_t>(stream[at + 4 + k]);
    if (count == 0 || at + count > stream.size()) break;
    sizes.push_back(count);
    at += count;
  }
  return sizes;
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
  // Its spool, and the place of its debug log and replay files.
  testutil::MakeDirs(fixedpaths::kVarTmpDir);
  testutil::MakeDirs(fixedpaths::kTmpDir);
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
    // A clean end (under the sanitizers: no leak, no error on the way out).
    if (server_ != nullptr) {
      EXPECT_EQ(server_->Shutdown(), 0) << testutil::ReadFile(server_->dir() + "/server.out");
    }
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
  bool sized = true;  // a PNG job names the size of its page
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
      // The model's 360 dpi mode takes the same pixels, as labelfilter does.
      {"pwg 360 dpi", "pwg", 2, 353, 0, {{"printer-resolution", "360dpi"}}, {{"Resolution", "360"}}},
      {"png print-quality high", "png", 1, 353, 0, {{"print-quality", "high"}}, {{"Resolution", "360"}}},
      // Without a size the image is its label, as long as it is.
      {"png of its own length", "png", 1, 421, 0, {}, {}, 1, false},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> pages;
    for (int i = 0; i < c.pages; ++i) pages.push_back(MakePage(c.lines, i * 7 + c.lines, c.blank));
    const std::string expected = Labelfilter(dir_, Ppm(pages, c.lines, c.repeat), c.lines, c.rc);
    ASSERT_FALSE(expected.empty());
    Options options = c.options;
    if (std::string(c.format) == "png" && c.sized) {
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


// A sheet goes out while the job is still arriving: the first sheet is on
// the device before the job's later pages have even been sent, and the
// whole job is still labelfilter's bytes. A job cancelled on the way
// leaves whole sheets only, the last one ending the job.
TEST_F(PrinterAppTest, SheetsStreamWhileTheJobArrives) {
  constexpr int kPages = 200;
  constexpr int kLines = 120;
  std::vector<std::string> pages;
  for (int i = 0; i < kPages; ++i) pages.push_back(MakePage(kLines, i));
  const std::string expected = Labelfilter(dir_, Ppm(pages, kLines), kLines, {});
  const std::string device = server_->DevicePath("lw");

  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "whole job");
    testutil::WriteFile(device, "");
    ASSERT_TRUE(server_->BeginJob("lw", "image/pwg-raster", {})) << server_->error();
    PwgStream pwg;
    for (int i = 0; i < kPages / 2; ++i) ASSERT_TRUE(server_->WriteJob(pwg.Page(pages[i], kDots, kLines)));
    bool first_sheet_out = false;
    for (int wait = 0; wait < 600 && !first_sheet_out; ++wait) {
      first_sheet_out = !SheetSizes(testutil::ReadFile(device)).empty();
      if (!first_sheet_out) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(first_sheet_out) << "no sheet on the device while half the job is still to come";
    if (cancel) {
      const testutil::RunResult r = server_->Run({"cancel", "-d", "lw", "-a"});
      EXPECT_EQ(r.status, 0) << r.out << r.err;
    }
    for (int i = kPages / 2; i < kPages; ++i) {
      if (!server_->WriteJob(pwg.Page(pages[i], kDots, kLines))) break;  // a cancelled job may stop reading
    }
    const int job = server_->FinishJob();
    const std::string actual = testutil::ReadFile(device);
    if (!cancel) {
      ASSERT_GT(job, 0) << server_->error();
      EXPECT_EQ(server_->WaitForJob("lw", job).state, IPP_JSTATE_COMPLETED);
      EXPECT_BYTES_EQ(expected, testutil::ReadFile(device));
      continue;
    }
    // Whole sheets, each as labelfilter made it but the page end of the
    // last one: it ends the job (0x1A), where labelfilter's job went on.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string cut = testutil::ReadFile(device);
    size_t whole = 0;
    for (size_t size : SheetSizes(cut)) whole += size;
    EXPECT_EQ(whole, cut.size()) << "a partial sheet reached the device";
    EXPECT_LT(cut.size(), expected.size());
    ASSERT_FALSE(cut.empty());
    EXPECT_BYTES_EQ(expected.substr(0, cut.size() - 1), cut.substr(0, cut.size() - 1));
    EXPECT_EQ(cut.back(), '\x1A');
  }
}

struct BadInput {
  const char* name;
  const char* format;
  std::string bytes;
  const char* reason;  // a job-state-reasons keyword the aborted job carries
};

// Each damaged document aborts its own job with a reason; the server goes
// on and prints the next good job.
TEST_F(PrinterAppTest, BadInputAbortsOnlyItsJob) {
  const std::string png = Png(dir_, MakePage(353, 3), 353);
  std::string huge;
  {
    PwgStream pwg;
    huge = pwg.Page("", 100000, 100000);
  }
  const std::vector<BadInput> cases = {
      {"damaged PNG", "image/png", png.substr(0, 40) + std::string(200, 'x'), "document-format-error"},
      {"raster of 100000 x 100000 pixels", "image/pwg-raster", huge, "document-format-error"},
      // PAPPL's own raster reader refuses it before any page starts.
      {"raster cut short", "image/pwg-raster", huge.substr(0, 100), "aborted-by-system"},
      {"PDF that neither Poppler nor Ghostscript reads", "application/pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >> broken\n",
       "document-format-error"},
      // The largest page a PDF may name: 1.3 G pixels, were it held.
      {"PDF page of 200 x 200 inches", "application/pdf", SquarePagePdf(dir_, 14400), "document-unprintable-error"},
      {"PDF that needs a password to open", "application/pdf", LockedPdf(dir_), "document-password-error"},
  };
  const std::string expected = Labelfilter(dir_, Ppm({MakePage(353, 3)}, 353), 353, {});
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterAppServer::JobEnd end;
    const std::string bytes = Print(c.format, c.bytes, {}, &end);
    EXPECT_EQ(end.state, IPP_JSTATE_ABORTED) << end.message;
    EXPECT_NE(std::find(end.reasons.begin(), end.reasons.end(), c.reason), end.reasons.end())
        << testing::PrintToString(end.reasons);
    EXPECT_EQ(bytes, "");
    EXPECT_BYTES_EQ(expected, Print("image/png", png, {}));
  }
}

// The sample label, a PostScript document, through Ghostscript and the
// page placement rule prints what labelfilter prints from Ghostscript's
// picture of it at the label's size (as scripts/sample.sh makes it).
TEST_F(PrinterAppTest, SampleLabelThroughGhostscript) {
  const std::string sample = LABEL_SOURCE_DIR "/models/sample_label.ps";
  const int lines = printerapp::LinesOfLength(printerapp::MediaSizeOf("tzS12mm")->length);
  const testutil::RunResult picture = testutil::RunProgram(
      "/usr/bin/gs", {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-r180",
                      "-g" + std::to_string(kDots) + "x" + std::to_string(lines), "-dFIXEDMEDIA", "-sOutputFile=-",
                      sample});
  ASSERT_EQ(picture.status, 0) << picture.err;
  const std::string expected = Labelfilter(dir_, picture.out, lines, {});
  testutil::WriteFile(server_->DevicePath("lw"), "");
  const int job = server_->Submit("lw", sample);
  ASSERT_GT(job, 0) << server_->error();
  EXPECT_EQ(server_->WaitForJob("lw", job).state, IPP_JSTATE_COMPLETED);
  EXPECT_BYTES_EQ(expected, testutil::ReadFile(server_->DevicePath("lw")));
}

// A PDF that asks for no orientation is placed the way that fits it
// larger (here landscape, its left edge first), as the driver's portrait
// orientation-requested-default is only there for IPP clients: the same
// bytes as a job that asks for landscape, others than one that asks for
// portrait.
TEST_F(PrinterAppTest, UnaskedOrientationIsThePlacementsOwn) {
  const std::string pdf = dir_ / "wide.pdf";
  // 100 x 20 mm.
  ASSERT_TRUE(testutil::PdfOfPostScript("0 0 moveto 280 0 rlineto 0 20 rlineto -280 0 rlineto closepath fill\n"
                                        "20 40 moveto 60 10 rlineto 4 setlinewidth stroke showpage\n",
                                        dir_ / "wide.ps", pdf,
                                        {"-dDEVICEWIDTHPOINTS=283", "-dDEVICEHEIGHTPOINTS=57", "-dFIXEDMEDIA"}));
  std::map<std::string, std::string> printed;
  for (const char* orientation : {"", "3", "4"}) {
    SCOPED_TRACE(orientation);
    testutil::WriteFile(server_->DevicePath("lw"), "");
    std::vector<std::string> args;
    if (*orientation != '\0') args = {"-o", std::string("orientation-requested=") + orientation};
    const int job = server_->Submit("lw", pdf, args);
    ASSERT_GT(job, 0) << server_->error();
    EXPECT_EQ(server_->WaitForJob("lw", job).state, IPP_JSTATE_COMPLETED);
    printed[orientation] = testutil::ReadFile(server_->DevicePath("lw"));
    ASSERT_FALSE(printed[orientation].empty());
  }
  EXPECT_BYTES_EQ(printed["4"], printed[""]);
  EXPECT_NE(printed["3"], printed[""]);
}

// A job cancelled while it is held, before it ever starts, ends cancelled
// without a byte on the device, and the server prints the next job.
TEST_F(PrinterAppTest, JobCancelledBeforeItStarts) {
  const std::string page = MakePage(353, 11);
  const std::string png = dir_ / "held.png";
  testutil::WriteFile(png, Png(dir_, page, 353));
  testutil::WriteFile(server_->DevicePath("lw"), "");
  const int held = server_->Submit("lw", png, {"-o", "job-hold-until=indefinite"});
  ASSERT_GT(held, 0) << server_->error();
  const testutil::RunResult r = server_->Run({"cancel", "-d", "lw", "-j", std::to_string(held)});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(server_->WaitForJob("lw", held).state, IPP_JSTATE_CANCELED);
  EXPECT_EQ(testutil::ReadFile(server_->DevicePath("lw")), "");
  const std::string expected = Labelfilter(dir_, Ppm({page}, 353), 353, {});
  EXPECT_BYTES_EQ(expected, Print("image/png", testutil::ReadFile(png), {}));
}

// A JPEG goes through PAPPL's own image filter (lossy pixels: the sheets
// are counted, each one whole, its copies included).
TEST_F(PrinterAppTest, JpegPrintsItsCopies) {
  testutil::WriteFile(dir_ / "page.pgm", "P5\n70 353\n255\n" + MakePage(353, 9));
  const testutil::RunResult jpeg =
      testutil::RunProgram("/bin/sh", {"sh", "-c", "pnmtojpeg < '" + (dir_ / "page.pgm") + "'"});
  ASSERT_EQ(jpeg.status, 0) << jpeg.err;
  PrinterAppServer::JobEnd end;
  const std::string device = Print("image/jpeg", jpeg.out, {{"copies", "2"}}, &end);
  EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << end.message;
  const std::vector<size_t> sheets = SheetSizes(device);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0] + sheets[1], device.size());
  EXPECT_EQ(device[sheets[0] - 1], '\x0C');
  EXPECT_EQ(device.back(), '\x1A');
}

// Every format's labels are counted over IPP: job-impressions-completed
// is the labels sent, copies included.
TEST_F(PrinterAppTest, ImpressionsOfEveryFormat) {
  const std::string page = MakePage(353, 4);
  auto document_of = [&](const std::string& program, const std::string& device) {
    const testutil::RunResult r = testutil::RunProgram(
        "/bin/sh", {"sh", "-c",
                    "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + device + " -sOutputFile=- -dDEVICEWIDTHPOINTS=28 "
                    "-dDEVICEHEIGHTPOINTS=140 -dFIXEDMEDIA -c '" + program + "'"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const std::string drawing = "{ 2 2 20 130 rectfill showpage } repeat";
  auto apple_raster = [&](int pages) {
    const std::string path = dir_ / "pages.urf";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_APPLE);
    const std::optional<printerapp::MediaSize> size = printerapp::MediaSizeOf("tzS12mm");
    for (int i = 0; i < pages; ++i) {
      cups_page_header2_t header;
      EXPECT_TRUE(cupsRasterInitPWGHeader(&header, pwgMediaForPWG(size->pwg_name.c_str()), "sgray_8", 180, 180,
                                          "one-sided", nullptr));
      header.cupsWidth = kDots;
      header.cupsHeight = 353;
      header.cupsBytesPerLine = kDots;
      header.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = static_cast<unsigned>(pages);
      EXPECT_TRUE(cupsRasterWriteHeader2(raster, &header));
      cupsRasterWritePixels(raster, reinterpret_cast<unsigned char*>(const_cast<char*>(page.data())),
                            static_cast<unsigned>(page.size()));
    }
    cupsRasterClose(raster);
    ::close(fd);
    return testutil::ReadFile(path);
  };
  testutil::WriteFile(dir_ / "page.pgm", "P5\n70 353\n255\n" + page);
  const testutil::RunResult jpeg =
      testutil::RunProgram("/bin/sh", {"sh", "-c", "pnmtojpeg < '" + (dir_ / "page.pgm") + "'"});
  ASSERT_EQ(jpeg.status, 0) << jpeg.err;

  struct Case {
    const char* format;
    std::string document;
    Options options;
    int labels;
  };
  const Case cases[] = {
      {"application/pdf", document_of("5 " + drawing, "pdfwrite"), {}, 5},
      {"application/pdf", document_of("2 " + drawing, "pdfwrite"), {{"copies", "2"}}, 4},
      {"application/postscript", "%!PS\n3 " + drawing + "\n", {}, 3},
      {"application/vnd.tape-label-commands", Labelfilter(dir_, Ppm({page, page, page}, 353), 353, {}), {}, 3},
      {"image/png", Png(dir_, page, 353), {{"copies", "3"}}, 3},
      {"image/jpeg", jpeg.out, {{"copies", "2"}}, 2},
      {"image/pwg-raster", Pwg(dir_, {page, page, page, page}, kDots, 353), {}, 4},
      {"image/urf", apple_raster(2), {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " of " + std::to_string(c.labels) + " labels");
    PrinterAppServer::JobEnd end;
    const std::string device = Print(c.format, c.document, c.options, &end);
    EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << end.message;
    ASSERT_EQ(SheetSizes(device).size(), static_cast<size_t>(c.labels));
    EXPECT_EQ(end.impressions_completed, c.labels);
  }
}

// Printers, the loaded tape and the printing defaults are the same after
// shutdown and a new server; a job then prints with the kept defaults.
TEST(PrinterAppRestart, KeepsPrintersAndDefaults) {
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("tape", "lw4100dx")) << server.error();
  ASSERT_TRUE(server.AddPrinter("small", "lw12s")) << server.error();
  const std::string ready = printerapp::MediaSizeOf("tzS24mm")->pwg_name;
  const testutil::RunResult modified =
      server.Run({"modify", "-d", "tape", "-o", "media-ready=" + ready, "-o", "halftone-method-default=threshold",
                  "-o", "label-margin-default=7", "-o", "mirror-image-default=true", "-o",
                  "label-mode-configured=cutter-delayed"});
  ASSERT_EQ(modified.status, 0) << modified.out << modified.err;
  const std::vector<std::string> names = {"media-ready", "media-default", "halftone-method-default",
                                          "label-margin-default", "mirror-image-default", "trim-tape-default",
                                          "label-mode-configured", "printer-make-and-model"};
  std::map<std::string, std::string> before;
  for (const std::string& name : names) before[name] = server.PrinterAttribute("tape", name);
  EXPECT_EQ(before["media-ready"], ready);
  EXPECT_EQ(before["halftone-method-default"], "threshold");
  const std::string printers = server.Run({"printers"}).out;

  (void)server.Shutdown();
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  EXPECT_EQ(server.Run({"printers"}).out, printers);
  for (const std::string& name : names) EXPECT_EQ(server.PrinterAttribute("tape", name), before[name]) << name;

  // The kept defaults print: threshold, 7 mm margin, mirrored, chained.
  testutil::TempDir dir;
  const std::string page = MakePage(353, 5);
  // PAPPL's image filter draws the image 1:1 on the 12 x 50 mm page's 354
  // lines, from its first one.
  const std::string on_page = page + std::string(kDots, '\xFF');
  const std::string expected = Labelfilter(
      dir, Ppm({on_page}, 354), 354,
      {{"Halftone", "Binary"}, {"Margin", "7"}, {"Mirror", "ON"}, {"Chain", "ON"}, {"NoCut", "OFF"}});
  testutil::WriteFile(server.DevicePath("tape"), "");
  // The loaded tape is 24 mm: the job asks for the 12 mm tape its page is
  // made for.
  const int job = server.Submit("tape", [&] {
    const std::string path = dir / "label.png";
    testutil::WriteFile(path, Png(dir, page, 353));
    return path;
  }(), {"-o", "media=" + printerapp::MediaSizeOf("tzS12mm")->pwg_name});
  ASSERT_GT(job, 0) << server.error();
  EXPECT_EQ(server.WaitForJob("tape", job).state, IPP_JSTATE_COMPLETED);
  EXPECT_BYTES_EQ(expected, testutil::ReadFile(server.DevicePath("tape")));
}

// Peak memory of the server does not grow with the job's length: a job of
// 10 000 labels takes what a job of 10 takes, within 1 MiB.
TEST(PrinterAppMemory, FlatWithJobLength) {
  constexpr int kLines = 100;
  testutil::TempDir dir;
  long peak[2] = {0, 0};
  const int counts[2] = {10, 10000};
  for (int k = 0; k < 2; ++k) {
    PwgStream pwg;
    std::string document;
    const std::string page = MakePage(kLines, 1);
    for (int i = 0; i < counts[k]; ++i) document += pwg.Page(page, kDots, kLines);
    const std::string path = dir / "labels.pwg";
    testutil::WriteFile(path, document);
    PrinterAppServer server(kApp);
    // AddressSanitizer holds freed memory back for a while: without that
    // the peak is the program's own.
    server.AddEnv("ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
    ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
    ASSERT_TRUE(server.AddPrinter("lw", "lw4100dx")) << server.error();
    const int job = server.Submit("lw", path);
    ASSERT_GT(job, 0) << server.error();
    EXPECT_EQ(server.WaitForJob("lw", job, 600).state, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(SheetSizes(testutil::ReadFile(server.DevicePath("lw"))).size(), static_cast<size_t>(counts[k]));
    peak[k] = server.PeakMemoryKib();
    ASSERT_GT(peak[k], 0);
  }
  std::printf("peak memory: %ld KiB for %d labels, %ld KiB for %d labels\n", peak[0], counts[0], peak[1], counts[1]);
  EXPECT_LE(std::labs(peak[1] - peak[0]), 1024);
}

}  // namespace
