// Tests of the tape table and its lookups.
#include "imaging/tapes.h"

#include <gtest/gtest.h>

#include <string>

namespace labelimaging {
namespace {

// Checks the tape table, its lookups by name and by page width, and the page sizes and margins
// derived from it. Lookup cases rely on the order of the table: a known or carried name wins over
// the width, otherwise the first tape with enough dots is taken. A width above 128 fits none and
// gives tzHS6mm.
TEST(FindTapeForPageTest, ByNameByWidthAndByIdentifier) {
  struct Case {
    const char* name;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      {"tzS12mm", 999, "tzS12mm"},
      {"tzHS24mm", 0, "tzHS24mm"},
      {"tzS36mm", 200, "tzHS6mm"},
      {"tzS36mm", 100, "tzS18mm"},
      {nullptr, 24, "tzS3.5mm"},
      {nullptr, 25, "tzS6mm"},
      {nullptr, 32, "tzS6mm"},
      {nullptr, 50, "tzS9mm"},
      {nullptr, 70, "tzS12mm"},
      {nullptr, 112, "tzS18mm"},
      {nullptr, 128, "tzS24mm"},
      {nullptr, 129, "tzHS6mm"},
      {"TzL_tzS12mm__0A0A0641234/My label", 10, "tzS12mm"},
      {"TzL_tzHS9mm__0A0A0641234/x", 10, "tzHS9mm"},
      {"TzL_tzS3.5mm_0A0A0641234", 500, "tzS3.5mm"},
      {"TzLtzS12mm", 70, "tzS12mm"},  // no carried tape: by width
  };
  for (const Case& c : cases) {
    const Tape* row = FindTapeForPage(c.name, c.width);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, c.expected) << (c.name ? c.name : "(none)") << " " << c.width;
  }
}

TEST(FindTapeForPageTest, EmptyNameGivesTheTapeWithoutDots) {
  EXPECT_EQ(FindTapeForPage("", 10), &kNoTape);
  EXPECT_EQ(kNoTape.printable_dots, 0);
}

TEST(TapesTest, TapesCentreOnDot64) {
  ASSERT_EQ(Tapes().size(), 11u);
  for (const Tape& t : Tapes()) {
    EXPECT_EQ(2 * t.first_dot + t.printable_dots, kHeadDots) << t.name;
    // Compares addresses, as FindTape returns the table's own row.
    EXPECT_EQ(FindTape(t.name), &t);
  }
  EXPECT_EQ(FindTape("tzS36mm"), nullptr);
  EXPECT_EQ(Tapes()[0].width_mm, 4);
  EXPECT_EQ(Tapes()[8].kind, TapeKind::kHeatShrinkTube);
  EXPECT_EQ(Tapes()[8].width_mm, 12);
}

TEST(PageGeometryTest, SizesAndMargins) {
  EXPECT_EQ((PageGeometry{40000, 70}).width, 40000);
  EXPECT_EQ((PageGeometry{70, -3}).LineCount(), 0);
  // 70 dots need 9 bytes, the last one partly used.
  EXPECT_EQ((PageGeometry{70, 5}).BitmapRowBytes(), 9u);
  EXPECT_EQ((PageGeometry{-1, 5}).BitmapRowBytes(), 0u);
  EXPECT_EQ(PageGeometry::ForTape(*FindTape("tzS9mm"), 10).width, 50);
  EXPECT_EQ(MarginDots(0), 14);
  EXPECT_EQ(MarginDots(2), 14);
  // 180 * 5 / 25.4 + 0.5 is 35.9, cut to 35. For 2 mm it is 14.7, cut to 14.
  EXPECT_EQ(MarginDots(5), 35);
  EXPECT_EQ(MarginDots(254), 1800);
}

}  // namespace
}  // namespace labelimaging
