// Tests of the designed labels: drawn, printed through the job layer,
// decoded, pictured as labelpreview pictures a sheet and read back by
// tesseract, zbarimg and dmtxread; the errors by their results and words.
#include "imaging/label_design.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/label_reading.h"
#include "tests/stream_decode.h"
#include "tests/testutil.h"

namespace labelimaging {
namespace {

constexpr int kScale = 4;

DrawnLabel Draw(const LabelDesign& design, const char* tape) {
  DrawnLabel label;
  std::string detail;
  EXPECT_EQ(DrawLabel(design, *FindTape(tape), &label, &detail), DesignError::kNone) << detail;
  return label;
}

// The label printed on its own, its sheet pictured into `path`.
void PictureOf(const DrawnLabel& label, const char* tape, const std::string& path) {
  const DecodedStream decoded = testutil::Decode(testutil::JobStreamOf(*FindTape(tape), {label}));
  ASSERT_TRUE(decoded.ok()) << FormatDecodeError(decoded.error);
  ASSERT_EQ(decoded.sheets.size(), 1u);
  ASSERT_TRUE(testutil::WriteSheetPng(decoded.sheets[0], kScale, path));
}

TEST(LabelDesignTest, TextReadsBackOnEveryTapeWidth) {
  struct Case {
    const char* tape;
    std::vector<std::string> lines;
  } cases[] = {
      {"tzS6mm", {"PORT 17"}},
      {"tzS9mm", {"Kitchen Shelf 4"}},
      {"tzS12mm", {"RACK 3", "UNIT 12"}},
      {"tzS18mm", {"Server room B"}},
      {"tzS24mm", {"Fuse box", "Circuit 9"}},
      {"tzS12mm", {"The quick brown fox jumps over the lazy dog near the old barn"}},
  };
  testutil::TempDir dir;
  for (const Case& c : cases) {
    LabelDesign design;
    design.lines = c.lines;
    const DrawnLabel label = Draw(design, c.tape);
    ASSERT_GT(label.lines, 0);
    const std::string png = dir / "text.png";
    PictureOf(label, c.tape, png);
    std::string expected;
    for (const std::string& line : c.lines) expected += (expected.empty() ? "" : " ") + line;
    EXPECT_EQ(testutil::OcrText(png, static_cast<int>(c.lines.size())), expected) << c.tape;
  }
}

TEST(LabelDesignTest, CodesScanBack) {
  struct Case {
    Symbology symbology;
    const char* tape;
    std::string data;
    std::string read;  // what the scanner gives
  } cases[] = {
      {Symbology::kQr, "tzS12mm", "https://example.org/p17", "https://example.org/p17"},
      {Symbology::kQr, "tzS24mm", "Rack 3, unit 12, port 17", "Rack 3, unit 12, port 17"},
      {Symbology::kCode128, "tzS12mm", "PORT-17/a", "PORT-17/a"},
      {Symbology::kEan13, "tzS18mm", "400638133393", "4006381333931"},  // check digit added
      {Symbology::kCode39, "tzS12mm", "SHELF 42", "SHELF 42"},
      {Symbology::kDataMatrix, "tzS12mm", "DM-2026-0042", "DM-2026-0042"},
  };
  testutil::TempDir dir;
  for (const Case& c : cases) {
    LabelDesign design;
    design.codes.push_back({c.symbology, c.data});
    const DrawnLabel label = Draw(design, c.tape);
    // Codes are never halftoned: every value is white or black.
    EXPECT_TRUE(std::all_of(label.rows.begin(), label.rows.end(), [](uint8_t v) { return v == 0 || v == 255; }));
    const std::string png = dir / "code.png";
    PictureOf(label, c.tape, png);
    const std::string read = c.symbology == Symbology::kDataMatrix ? testutil::DmtxRead(png) : testutil::ZbarRead(png);
    EXPECT_EQ(read, c.read) << SymbologyName(c.symbology) << " on " << c.tape;
  }
}

TEST(LabelDesignTest, CodeAndTextShareALabel) {
  LabelDesign design;
  design.lines = {"PORT 17"};
  design.codes.push_back({Symbology::kQr, "P17"});
  const DrawnLabel label = Draw(design, "tzS18mm");
  testutil::TempDir dir;
  PictureOf(label, "tzS18mm", dir / "both.png");
  EXPECT_EQ(testutil::ZbarRead(dir / "both.png"), "P17");
}

TEST(LabelDesignTest, LengthIsTheContentsOrTheOneAsked) {
  LabelDesign design;
  design.lines = {"AB"};
  design.margin_mm = 0;
  const DrawnLabel tight = Draw(design, "tzS12mm");
  design.margin_mm = 5;
  const DrawnLabel margins = Draw(design, "tzS12mm");
  // 5 mm is 35 or 36 dots at 180 dpi, on either side.
  EXPECT_NEAR(margins.lines - tight.lines, 2 * 5 * 180 / 25.4, 2.0);
  EXPECT_EQ(margins.dots, 70);
  design.length_mm = 40;
  const DrawnLabel fixed = Draw(design, "tzS12mm");
  EXPECT_NEAR(fixed.lines, 40 * 180 / 25.4, 1.0);
  EXPECT_EQ(fixed.rows.size(), static_cast<size_t>(fixed.lines) * fixed.dots);
}

TEST(LabelDesignTest, RefusesWhatItCannotDraw) {
  struct Case {
    const char* name;
    LabelDesign design;
    DesignError error;
    std::string detail_part;
  };
  LabelDesign empty;
  LabelDesign font;
  font.lines = {"x"};
  font.font = "No Such Family Bold";
  LabelDesign ean;
  ean.codes.push_back({Symbology::kEan13, "12345abc90123"});
  LabelDesign too_long;
  too_long.lines = {"A line far too long for a label of twenty millimetres"};
  too_long.size_pt = 10;
  too_long.length_mm = 20;
  LabelDesign too_tall;
  too_tall.lines = {"BIG"};
  too_tall.size_pt = 40;
  LabelDesign huge;
  huge.lines = {"x"};
  huge.length_mm = 5000;
  const Case cases[] = {
      {"empty", empty, DesignError::kEmpty, "nothing to print"},
      {"font", font, DesignError::kUnknownFont, "\"No Such Family\""},
      {"ean", ean, DesignError::kCannotEncode, "ean13 \"12345abc90123\""},
      {"too long", too_long, DesignError::kTooLong, "mm longer than the 20 mm label"},
      {"too tall", too_tall, DesignError::kTooLong, "40 pt"},
      {"huge", huge, DesignError::kTooLarge, "longest label"},
  };
  for (const Case& c : cases) {
    DrawnLabel label;
    std::string detail;
    EXPECT_EQ(DrawLabel(c.design, *FindTape("tzS12mm"), &label, &detail), c.error) << c.name << ": " << detail;
    EXPECT_NE(detail.find(c.detail_part), std::string::npos) << c.name << ": " << detail;
    EXPECT_EQ(label.lines, 0) << c.name;
  }
}

TEST(LabelDesignTest, SymbologyNamesGoBothWays) {
  for (const char* name : {"qr", "code128", "ean13", "code39", "datamatrix"}) {
    Symbology symbology;
    ASSERT_TRUE(ParseSymbology(name, &symbology)) << name;
    EXPECT_STREQ(SymbologyName(symbology), name);
  }
  Symbology symbology;
  EXPECT_FALSE(ParseSymbology("pdf417", &symbology));
}

}  // namespace
}  // namespace labelimaging
