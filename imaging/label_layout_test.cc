// Tests of the layout's newer parts: libzint's human-readable text under a
// linear code (read by tesseract, the bars still scanned by zbarimg), the
// frame's lines and the inverted label by their dots, several pictures
// each an item of its own.
#include "imaging/label_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/label_reading.h"
#include "tests/sheet_band.h"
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

// The label printed on its own, its sheet decoded.
Sheet Printed(const DrawnLabel& label, const char* tape) {
  const DecodedStream decoded = testutil::Decode(testutil::JobStreamOf(*FindTape(tape), {label}));
  EXPECT_TRUE(decoded.ok()) << FormatDecodeError(decoded.error);
  return decoded.sheets.empty() ? Sheet{} : decoded.sheets[0];
}

// Dark at (x along the tape, y across it from the top edge as shown).
bool DarkAt(const DrawnLabel& label, int x, int y) {
  return label.rows[static_cast<size_t>(x) * label.dots + (label.dots - 1 - y)] >= 128;
}
int DarkInRow(const DrawnLabel& label, int y) {
  int dark = 0;
  for (int x = 0; x < label.lines; ++x) dark += DarkAt(label, x, y);
  return dark;
}
int DarkInColumn(const DrawnLabel& label, int x) {
  int dark = 0;
  for (int y = 0; y < label.dots; ++y) dark += DarkAt(label, x, y);
  return dark;
}

TEST(LabelLayoutTest, CodeTextReadsUnderALinearCodeThatStillScans) {
  struct Case {
    Symbology symbology;
    const char* tape;
    std::string data;
    std::string read;  // what zbarimg and tesseract read
  } cases[] = {
      {Symbology::kCode128, "tzS12mm", "CAB-0042", "CAB-0042"},
      {Symbology::kCode128, "tzS18mm", "PORT-17/A", "PORT-17/A"},
      {Symbology::kCode128, "tzS24mm", "SHELF 42", "SHELF 42"},
      {Symbology::kEan13, "tzS18mm", "400638133393", "4006381333931"},  // zint's text has the check digit
  };
  testutil::TempDir dir;
  for (const Case& c : cases) {
    LabelDesign design;
    design.codes.push_back({c.symbology, c.data});
    const Sheet sheet = Printed(Draw(design, c.tape), c.tape);
    ASSERT_GT(sheet.line_count, 0u);
    ASSERT_TRUE(testutil::WriteSheetPng(sheet, kScale, dir / "code.png"));
    EXPECT_EQ(testutil::ZbarRead(dir / "code.png"), c.read) << c.data << " on " << c.tape;
    int first = 0, end = 0;
    ASSERT_TRUE(testutil::CodeTextBand(sheet, *FindTape(c.tape), &first, &end)) << c.data << " on " << c.tape;
    // At 2 pixels a dot the small text's letters are about as tall as
    // tesseract reads best; larger, their blocky steps read as other signs.
    ASSERT_TRUE(testutil::WriteSheetBandPng(sheet, first, end, 2, dir / "text.png"));
    EXPECT_EQ(testutil::OcrText(dir / "text.png", 1), c.read) << c.data << " on " << c.tape;
  }
}

TEST(LabelLayoutTest, CodeTextFollowsTheTapeAndTheChoice) {
  struct Case {
    const char* tape;
    CodeText code_text;
    bool text;
  } cases[] = {
      {"tzS9mm", CodeText::kAuto, false}, {"tzS12mm", CodeText::kAuto, true}, {"tzS24mm", CodeText::kAuto, true},
      {"tzS12mm", CodeText::kOff, false}, {"tzS24mm", CodeText::kOff, false}, {"tzS9mm", CodeText::kOn, true},
  };
  testutil::TempDir dir;
  for (const Case& c : cases) {
    LabelDesign design;
    design.codes.push_back({Symbology::kCode128, "BIN-7"});
    design.code_text = c.code_text;
    const DrawnLabel label = Draw(design, c.tape);
    const Sheet sheet = Printed(label, c.tape);
    int first = 0, end = 0;
    EXPECT_EQ(testutil::CodeTextBand(sheet, *FindTape(c.tape), &first, &end), c.text) << c.tape;
    // Without text the bars take the whole height: a bar's column is dark
    // from edge to edge.
    int tallest = 0;
    for (int x = 0; x < label.lines; ++x) tallest = std::max(tallest, DarkInColumn(label, x));
    EXPECT_EQ(tallest == label.dots, !c.text) << c.tape;
    ASSERT_TRUE(testutil::WriteSheetPng(sheet, kScale, dir / "code.png"));
    EXPECT_EQ(testutil::ZbarRead(dir / "code.png"), "BIN-7") << c.tape;
  }
}

TEST(LabelLayoutTest, FrameLinesLieOnTheEdgesInsideTheMargins) {
  struct Case {
    FrameShape shape;
    int dots;
  } cases[] = {{FrameShape::kSquare, 1}, {FrameShape::kSquare, 2}, {FrameShape::kRounded, 1}, {FrameShape::kRounded, 2}};
  for (const Case& c : cases) {
    LabelDesign design;
    design.lines = {"AB 12"};
    design.frame = {c.shape, c.dots};
    const DrawnLabel label = Draw(design, "tzS12mm");
    const int margin = 14;  // 2 mm
    const int inside = label.lines - 2 * margin;
    const bool square = c.shape == FrameShape::kSquare;
    for (int line = 0; line < c.dots; ++line) {
      // The top and bottom lines: all of the framed length, less the
      // rounded corners (their radius 2 mm, 14 dots, at most).
      for (int y : {line, label.dots - 1 - line}) {
        const int dark = DarkInRow(label, y);
        if (square) EXPECT_EQ(dark, inside) << c.dots << " y " << y;
        else EXPECT_TRUE(dark < inside && dark > inside - 4 * 14) << c.dots << " y " << y << ": " << dark;
      }
      // The ends: all of the height when square.
      for (int x : {margin + line, label.lines - margin - 1 - line}) {
        const int dark = DarkInColumn(label, x);
        if (square) EXPECT_EQ(dark, label.dots) << c.dots << " x " << x;
        else EXPECT_TRUE(dark < label.dots && dark > label.dots - 4 * 14) << c.dots << " x " << x << ": " << dark;
      }
    }
    // Nothing in the margins; inside the line only the ends' lines cross
    // the next row (the rounded corners' arcs, a few dots of it).
    for (int x = 0; x < margin; ++x) EXPECT_EQ(DarkInColumn(label, x), 0) << x;
    const int next_row = DarkInRow(label, c.dots);
    if (square) EXPECT_EQ(next_row, 2 * c.dots) << c.dots;
    else EXPECT_TRUE(next_row > 0 && next_row < 4 * 14) << c.dots << ": " << next_row;
    EXPECT_EQ(DarkAt(label, margin, 0), square);
  }
}

TEST(LabelLayoutTest, AnInvertedLabelIsEveryDotTheOtherWay) {
  GrayImage ramp;  // a grey ramp, halftoned later: values between 0 and 255
  ramp.width = 16;
  ramp.height = 8;
  for (int y = 0; y < ramp.height; ++y) {
    for (int x = 0; x < ramp.width; ++x) ramp.pixels.push_back(static_cast<uint8_t>(x * 17));
  }
  LabelDesign design;
  design.lines = {"Fuse 9"};
  design.codes.push_back({Symbology::kCode128, "F9"});
  design.pictures.push_back(ramp);
  for (FrameShape shape : {FrameShape::kNone, FrameShape::kRounded}) {
    design.frame.shape = shape;
    design.invert = false;
    const DrawnLabel normal = Draw(design, "tzS18mm");
    design.invert = true;
    const DrawnLabel inverted = Draw(design, "tzS18mm");
    ASSERT_EQ(inverted.lines, normal.lines);
    ASSERT_EQ(inverted.rows.size(), normal.rows.size());
    size_t other_way = 0;
    for (size_t i = 0; i < normal.rows.size(); ++i) other_way += inverted.rows[i] == 255 - normal.rows[i];
    EXPECT_EQ(other_way, normal.rows.size());
    // Mostly black: the content is the smaller part of a label.
    const auto dark = std::count_if(inverted.rows.begin(), inverted.rows.end(), [](uint8_t v) { return v >= 128; });
    EXPECT_GT(dark, static_cast<long>(inverted.rows.size() * 6 / 10));
  }
}

TEST(LabelLayoutTest, SeveralPicturesAreEachAnItem) {
  GrayImage square;  // black, scaled to the printable height: 70 by 70 dots on 12 mm
  square.width = square.height = 10;
  square.pixels.assign(100, 255);
  for (int count : {1, 2, 3}) {
    LabelDesign design;
    design.margin_mm = 0;
    design.pictures.assign(count, square);
    const DrawnLabel label = Draw(design, "tzS12mm");
    EXPECT_EQ(label.lines, count * 70 + (count - 1) * 14) << count;  // 2 mm between items
    const auto dark = std::count(label.rows.begin(), label.rows.end(), uint8_t{255});
    EXPECT_EQ(dark, count * 70 * 70) << count;
  }
}

}  // namespace
}  // namespace labelimaging
