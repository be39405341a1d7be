// Round trip: random pages and settings go through the built labelfilter,
// and its output must decode to exactly the sheets, settings and dots worked
// out here independently (binary halftone: darkness after the tone curves
// of 128 or more is a dot, mirrored across the row, placed at the tape's
// first printable dot, clipped to the printable width).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fixed_paths.h"
#include "imaging/stream_decoder.h"
#include "tests/testutil.h"

namespace labelpreview {
using labelimaging::DecodeStream;
using labelimaging::DecodedStream;
using labelimaging::FormatDecodeError;
using labelimaging::Sheet;
using labelimaging::kLineBytes;
using labelimaging::kLineDots;

namespace {

// Generates label jobs from a seeded generator, feeds them to the filter program and compares the
// decoded output with a bitmap computed separately in this code. RandomJob picks the settings and
// pages, RunFilter turns them into an rc file, a paper size file and a stream of images on
// standard input, and Check decodes what comes back and compares it sheet by sheet. ExpectedBitmap
// is the reference for both tests, so a change in the filter's tone or placement rules has to be
// made here too. The second test also passes the filter's output to the preview program and
// compares the PBM it writes.
const std::string kFilter = LABELFILTER_PATH;
const std::string kPreview = LABELPREVIEW_PATH;

struct MediaRow {
  const char* name;
  uint8_t kind;
  uint8_t tape_mm;
  int first_dot;
  int printable_dots;
};

// Order matters: RowByWidth scans the first six rows, which must stay in ascending printable
// width, and other code picks rows 3 and 6 by index. In each row the printable dots are centred on
// the 128-dot line, as in (128 - 70) / 2 = 29.
constexpr MediaRow kMedia[] = {
    {"tzS3.5mm", 0x00, 4, 52, 24}, {"tzS6mm", 0x00, 6, 48, 32},   {"tzS9mm", 0x00, 9, 39, 50},
    {"tzS12mm", 0x00, 12, 29, 70}, {"tzS18mm", 0x00, 18, 8, 112}, {"tzS24mm", 0x00, 24, 0, 128},
    {"tzHS6mm", 0x11, 6, 50, 28},  {"tzHS9mm", 0x11, 9, 40, 48},  {"tzHS12mm", 0x11, 12, 31, 66},
    {"tzHS18mm", 0x11, 18, 11, 106}, {"tzHS24mm", 0x11, 24, 0, 128},
};

// A media item without a row of its own gets the narrowest tape that holds
// the page width, or the 6 mm tube row when none does.
MediaRow RowByWidth(int width) {
  // A width of 60 passes over 24, 32 and 50 and takes the 70-dot row. Widths from 129 up fit none
  // and fall through to a row with only 28 dots, so most of such a page is clipped.
  for (int i = 0; i < 6; ++i) {
    if (kMedia[i].printable_dots >= width) return kMedia[i];
  }
  return kMedia[6];
}

// The row is only the expected side: the filter is told the media name, width and height, and has
// to arrive at the same tape itself. Keep media, width and row in step when changing one.
struct Job {
  std::string media;
  MediaRow row;
  int width = 0;
  int height = 0;
  int pages = 1;
  int copies = 1;
  bool collate = false;
  bool mirror = false, auto_cut = false, chain = false, no_cut = false;
  int resolution = 180;
  int margin_mm = 0;
  int brightness = 0, contrast = 0;
  std::vector<std::string> page_rgb;  // width * height * 3 bytes per page
};

// White gives 0 and black 255, and the fraction is cut off, not rounded. A pixel of 0, 0, 255
// gives 255 - 76.5 = 178.5, so 178 and a dot; 0, 255, 0 gives 104 and none.
uint8_t Darkness(uint8_t s0, uint8_t s1, uint8_t s2) {
  double t = s0 * 0.11 + s1 * 0.59;
  t = t + s2 * 0.30;
  return static_cast<uint8_t>(255.0 - t);
}

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// Darkness after the brightness and contrast curves.
int Toned(int v, const Job& job) {
  // The sign flips because a brighter page means less darkness: brightness 60 is limited to b =
  // -50, and a darkness of 200 becomes 200 - 99 = 101, which loses its dot. Pure 0 and 255 skip
  // this step. Contrast comes second and pivots on 128, so within its limits it cannot move a
  // value across the dot threshold.
  const int b = job.brightness < -50 ? 50 : job.brightness > 50 ? -50 : -job.brightness;
  const int c = std::clamp(job.contrast, -50, 50);
  if (b != 0 && v >= 1 && v <= 254) v = Clamp255(v + b * 255 / 128);
  if (c != 0) v = Clamp255(v + (v - 128) * c / 100);
  return v;
}

// For a 70-pixel row on the 12 mm tape, the leftmost pixel has p = 69 and lands on dot 98, which
// is byte 12, mask 0x20. Clipping tests the mirrored position, so a page that is too wide loses
// its left pixels: at width 100, columns 0 to 29. The job's mirror flag plays no part, as it is
// expected only as a setting in the stream.
std::string ExpectedBitmap(const Job& job, const std::string& rgb) {
  std::string bitmap(static_cast<size_t>(job.height) * kLineBytes, '\0');
  for (int y = 0; y < job.height; ++y) {
    for (int j = 0; j < job.width; ++j) {
      const size_t i = (static_cast<size_t>(y) * job.width + j) * 3;
      const int v = Toned(Darkness(rgb[i], rgb[i + 1], rgb[i + 2]), job);
      const int p = job.width - 1 - j;
      if (v < 128 || p >= job.row.printable_dots) continue;
      const int dot = job.row.first_dot + p;
      bitmap[static_cast<size_t>(y) * kLineBytes + dot / 8] |= static_cast<char>(0x80 >> (dot % 8));
    }
  }
  return bitmap;
}

// Pixels start white and about a quarter of the rows stay blank. The style, fixed for the page,
// decides whether the others get black, grey or coloured pixels. A height of 0 gives an empty
// string.
std::string RandomPage(std::mt19937& rng, int width, int height) {
  std::string rgb;
  rgb.reserve(static_cast<size_t>(width) * height * 3);
  const int style = static_cast<int>(rng() % 3);
  for (int y = 0; y < height; ++y) {
    const bool blank_row = rng() % 4 == 0;
    for (int x = 0; x < width; ++x) {
      uint8_t px[3] = {255, 255, 255};
      if (!blank_row) {
        const unsigned pick = rng() % 4;
        if (style == 0 && pick < 2) {
          px[0] = px[1] = px[2] = 0;
        } else if (style == 1 && pick == 0) {
          px[0] = px[1] = px[2] = static_cast<uint8_t>(rng());
        } else if (style == 2 && pick < 3) {
          for (uint8_t& s : px) s = static_cast<uint8_t>(rng());
        }
      }
      rgb.append(reinterpret_cast<const char*>(px), 3);
    }
  }
  return rgb;
}

// Each draw advances the shared generator, so adding, removing or reordering one changes all later
// jobs for the same seed. Picks 11 and 12 use a media name that has no row in the table.
Job RandomJob(std::mt19937& rng) {
  Job job;
  const unsigned media_pick = rng() % 13;
  job.width = 1 + static_cast<int>(rng() % 150);
  if (media_pick < 11) {
    job.row = kMedia[media_pick];
    job.media = job.row.name;
    if (rng() % 3 == 0) job.width = job.row.printable_dots;
  } else {
    job.media = "tzS36mm";
    job.row = RowByWidth(job.width);
  }
  const unsigned height_pick = rng() % 10;
  // One job in ten has 0 to 2 lines and one in ten has 500 to 1099, so empty and long pages both
  // turn up.
  job.height = height_pick == 0 ? static_cast<int>(rng() % 3) : height_pick == 1 ? 500 + static_cast<int>(rng() % 600)
                                                                                : 1 + static_cast<int>(rng() % 200);
  job.pages = 1 + static_cast<int>(rng() % 3);
  job.copies = 1 + static_cast<int>(rng() % 3);
  job.collate = rng() % 2;
  job.mirror = rng() % 2;
  job.auto_cut = rng() % 2;
  job.chain = rng() % 2;
  job.no_cut = rng() % 2;
  constexpr int kResolutions[] = {180, 180, 360, 720};
  job.resolution = kResolutions[rng() % 4];
  job.margin_mm = static_cast<int>(rng() % 300);
  // Ranges from -60 to 60, past the limit of 50, so that the clamping is exercised too.
  job.brightness = rng() % 2 ? 0 : static_cast<int>(rng() % 121) - 60;
  job.contrast = rng() % 2 ? 0 : static_cast<int>(rng() % 121) - 60;
  for (int p = 0; p < job.pages; ++p) job.page_rgb.push_back(RandomPage(rng, job.width, job.height));
  return job;
}

std::string OnOff(bool on) { return on ? "ON" : "OFF"; }

class FilterRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testutil::MakeDirs(fixedpaths::kVarTmpDir);  // spool files
    testutil::MakeDirs(fixedpaths::kTmpDir);     // debug log
    testutil::MakeDirs(dir_ / "tmp");            // copy replay files
  }

  testutil::RunResult RunFilter(const Job& job) {
    std::string rc = "[lw4100]\n";
    rc += "Collate=" + OnOff(job.collate) + "\n";
    rc += "Copies=" + std::to_string(job.copies) + "\n";
    rc += "Chain=" + OnOff(job.chain) + "\n";
    rc += "Brightness=" + std::to_string(job.brightness) + "\n";
    rc += "Contrast=" + std::to_string(job.contrast) + "\n";
    rc += "Halftone=Binary\n";
    rc += "NoCut=" + OnOff(job.no_cut) + "\n";
    rc += "TrimTape=OFF\n";
    rc += "AutoTypeCut=" + OnOff(job.auto_cut) + "\n";
    rc += "Mirror=" + OnOff(job.mirror) + "\n";
    rc += "Resolution=" + std::to_string(job.resolution) + "\n";
    rc += "Margin=" + std::to_string(job.margin_mm) + "\n";
    rc += "Media=" + job.media + "\n";
    testutil::WriteFile(dir_ / "rc", rc);
    testutil::WriteFile(dir_ / "paperinf",
                        job.media + ":\t" + std::to_string(job.width) + "\t" + std::to_string(job.height) + "\n");
    // Pages are binary PPM images placed back to back, with nothing between them.
    std::string input;
    for (const std::string& rgb : job.page_rgb) {
      input += "P6\n" + std::to_string(job.width) + " " + std::to_string(job.height) + "\n255\n" + rgb;
    }
    testutil::RunOptions options;
    options.stdin_data = input;
    // The path operator binds tighter than +, so this is "TMPDIR=" followed by the joined path.
    options.env = {"TMPDIR=" + dir_ / "tmp"};
    return testutil::RunProgram(
        kFilter, {"labelfilter", "-P", "lw", "-pi", dir_ / "paperinf", "-rc", dir_ / "rc", "-out", "cat"}, options);
  }

  void Check(const Job& job, const std::string& stream) {
    const DecodedStream got = DecodeStream({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()});
    ASSERT_TRUE(got.ok()) << FormatDecodeError(got.error);
    // Uncollated copies repeat each page in place: 3 pages with 2 copies give 6 sheets, and s / 2
    // maps them to pages 0, 0, 1, 1, 2, 2. A collated job is expected to hold each page once,
    // whatever its copy count.
    const int copies_per_page = job.collate ? 1 : job.copies;
    ASSERT_EQ(got.sheets.size(), static_cast<size_t>(job.pages * copies_per_page));
    const bool high = job.resolution != 180;
    // Converts millimetres to dots at 180 per inch whatever the resolution: 10 mm gives 71, 0 mm
    // is raised to 14 and 299 mm is cut from 2119 to 1800.
    const int margin = std::clamp(static_cast<int>(180.0 * job.margin_mm / 25.4 + 0.5), 14, 1800);
    for (size_t s = 0; s < got.sheets.size(); ++s) {
      SCOPED_TRACE(testing::Message() << "sheet " << s + 1);
      const Sheet& sheet = got.sheets[s];
      // Both 360 and 720 count as high resolution, where 0x09 takes the place of the tape's own
      // kind.
      EXPECT_EQ(sheet.settings.kind, high ? 0x09 : job.row.kind);
      EXPECT_EQ(sheet.settings.tape_mm, job.row.tape_mm);
      EXPECT_EQ(sheet.settings.mirror(), job.mirror);
      EXPECT_EQ(sheet.settings.auto_cut(), job.auto_cut);
      EXPECT_EQ(sheet.settings.chain(), job.chain);
      EXPECT_EQ(sheet.settings.no_cut(), job.no_cut);
      EXPECT_EQ(sheet.settings.high_resolution(), high);
      EXPECT_EQ(sheet.settings.margin_dots, margin);
      EXPECT_TRUE(sheet.settings.compressed());
      EXPECT_EQ(sheet.last, s + 1 == got.sheets.size());
      EXPECT_EQ(sheet.dots_outside_area, 0u);
      ASSERT_EQ(sheet.line_count, static_cast<uint32_t>(job.height));
      const std::string expected = ExpectedBitmap(job, job.page_rgb[s / copies_per_page]);
      EXPECT_BYTES_EQ(expected, std::string(sheet.bitmap.begin(), sheet.bitmap.end()));
    }
  }

  testutil::TempDir dir_;
};

TEST_F(FilterRoundTripTest, FilterOutputDecodesToTheRenderedDots) {
  // The fixed seed makes a failing round repeat exactly, and the trace below names its settings.
  std::mt19937 rng(20261215);
  for (int round = 0; round < 40; ++round) {
    const Job job = RandomJob(rng);
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << job.media << " " << job.width << "x"
                                    << job.height << ", " << job.pages << " pages, copies " << job.copies
                                    << (job.collate ? " collated" : "") << ", resolution " << job.resolution
                                    << ", brightness " << job.brightness << ", contrast " << job.contrast);
    const testutil::RunResult r = RunFilter(job);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.err, "INFO: The printer is ready to print.\n");
    Check(job, r.out);
    // A failed ASSERT inside Check leaves only Check, so the loop has to stop itself.
    if (HasFatalFailure()) return;
  }
}

// The program agrees: a filter job is well formed, and its PBM shows the
// rendered raster.
TEST_F(FilterRoundTripTest, LabelpreviewAcceptsFilterOutput) {
  std::mt19937 rng(4);
  Job job = RandomJob(rng);
  job.media = "tzS12mm";
  job.row = kMedia[3];
  job.width = 70;
  job.height = 20;
  job.pages = 1;
  job.copies = 1;
  // The page is drawn again because the one from RandomJob was made for the old size. Settings
  // such as mirror, brightness and resolution stay random.
  job.page_rgb = {RandomPage(rng, job.width, job.height)};
  const testutil::RunResult filtered = RunFilter(job);
  ASSERT_EQ(filtered.status, 0) << filtered.err;
  testutil::WriteFile(dir_ / "job.prn", filtered.out);
  const testutil::RunResult r = testutil::RunProgram(kPreview, {"labelpreview", "-q", "--pbm", dir_ / "job.prn"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string bitmap = ExpectedBitmap(job, job.page_rgb[0]);
  std::string pbm = "P1\n# raster lines of one sheet, one per row, dot 0 at the left\n128 20\n";
  for (int y = 0; y < 20; ++y) {
    for (int d = 0; d < kLineDots; ++d) {
      pbm += (bitmap[static_cast<size_t>(y) * kLineBytes + d / 8] >> (7 - d % 8) & 1) ? '1' : '0';
      // Breaks the text after 64 digits, so each 128-dot raster line takes two lines of the file.
      if (d % 64 == 63) pbm += '\n';
    }
  }
  EXPECT_EQ(testutil::ReadFile(dir_ / "job-1.pbm"), pbm);
  EXPECT_TRUE(testutil::FileExists(dir_ / "job-1.png"));
}

}  // namespace
}  // namespace labelpreview
