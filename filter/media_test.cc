// Tests of the media rows and their lookup.
#include "filter/media.h"

#include <gtest/gtest.h>

#include <string>

namespace labelfilter {
namespace {

// Checks that an exact name wins whatever the width, that an unknown or absent name falls back to
// the width, and that the tape carried in an identifier is found. The widths sit on both sides of
// row limits, as 24 and 25 or 128 and 129. Two further tests pin the row for an empty name and the
// layout of the eleven named rows.
TEST(FindMediaTest, ByNameByWidthAndByIdentifier) {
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
    const MediaInfo* row = FindMedia(c.name, c.width);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->szName, c.expected) << (c.name ? c.name : "(none)") << " " << c.width;
  }
}

TEST(FindMediaTest, EmptyNameGivesEmptyRow) {
  const MediaInfo* row = FindMedia("", 10);
  // Row 11 is the first of two rows with an empty name, so the exact comparison ends there.
  EXPECT_EQ(row, &MediaTable[11]);
}

// The unprinted margins are equal on both sides: 2 * 29 + 70 = 128 for tzS12mm.
TEST(MediaTableTest, RowsCentreOnDot64) {
  for (int i = 0; i < 11; ++i) {
    const MediaInfo& m = MediaTable[i];
    EXPECT_EQ(m.nLineBytes, 16) << m.szName;
    EXPECT_EQ(m.nSegmentCount, 1) << m.szName;
    EXPECT_EQ(2 * m.nLineOffset + m.nSegmentDots, 128) << m.szName;
  }
  EXPECT_EQ(MediaTable[0].byTapeMm, 4);
  EXPECT_EQ(MediaTable[8].byKind, 0x11);
  EXPECT_EQ(MediaTable[8].byTapeMm, 12);
}

}  // namespace
}  // namespace labelfilter
