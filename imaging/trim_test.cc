// Tests of the blank-row scan of tape trimming.
#include "imaging/trim.h"

#include <gtest/gtest.h>

#include <vector>

namespace labelimaging {
namespace {

// Checks the byte count on short buffers, then the trim range on pages built from a height and a
// list of inked rows. The expected ranges follow from the floor of 150 rows and from the rule for
// scans that overlap.
TEST(CountLeadingBytesTest, Table) {
  const std::vector<uint8_t> bytes = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0};
  EXPECT_EQ(CountLeadingBytes(bytes.data(), bytes.size(), 0), 10u);
  EXPECT_EQ(CountLeadingBytes(bytes.data(), 4, 0), 4u);
  EXPECT_EQ(CountLeadingBytes(bytes.data(), 0, 0), 0u);
  EXPECT_EQ(CountLeadingBytes(bytes.data() + 10, 2, 5), 1u);
  // 37 bytes are four steps of eight and five single bytes, so both loops take part.
  const std::vector<uint8_t> late(37, 0);
  EXPECT_EQ(CountLeadingBytes(late.data(), late.size(), 0), 37u);
}

struct TrimCase {
  const char* name;
  int height;
  std::vector<int> ink_rows;
  int first;
  int rows;
};

TEST(FindTrimRangeTest, Table) {
  // With ink in row 10 of 400, the trailing scan stops at the floor with rows 0 to 149 left, and
  // the leading scan cuts 10 of them: 140 rows. At 300 blank rows the two cuts of 150 just meet
  // and leave none; at 301 they overlap, so only the trailing cut counts.
  const TrimCase cases[] = {
      {"150 lines untouched", 150, {}, 0, 150},
      {"400 all white", 400, {}, 0, 150},
      {"400 ink in row 200", 400, {200}, 200, 1},
      {"400 ink in row 10", 400, {10}, 10, 140},
      {"1000 ink 100..899", 1000, {100, 899}, 100, 800},
      {"1124 ink 50..1073", 1124, {50, 1073}, 50, 1024},
      {"200 all white keeps 300 - h", 200, {}, 50, 100},
      {"300 all white", 300, {}, 150, 0},
      {"301 all white", 301, {}, 0, 150},
      {"100 lines", 100, {}, 0, 100},
      {"negative height", -5, {}, 0, 0},
  };
  const int width = 13;
  for (const TrimCase& c : cases) {
    std::vector<uint8_t> page(static_cast<size_t>(width) * (c.height > 0 ? c.height : 0), 0);
    // Ink sits in the last of 13 columns, beyond the first eight-byte word, so a scan that ignored
    // the remaining bytes would miss it.
    for (int r : c.ink_rows) page[static_cast<size_t>(r) * width + width - 1] = 1;
    TrimRange range = FindTrimRange(page.data(), width, c.height, c.height);
    EXPECT_EQ(range.first, c.first) << c.name;
    EXPECT_EQ(range.rows, c.rows) << c.name;
  }
}

TEST(FindTrimRangeTest, DarknessOneIsNotBlank) {
  std::vector<uint8_t> page(200 * 4, 0);
  // Ink in the last row stops the trailing scan at once; the leading one stops at 200 - 150 = 50.
  page[199 * 4] = 1;
  TrimRange range = FindTrimRange(page.data(), 4, 200, 200);
  EXPECT_EQ(range.first, 50);
  EXPECT_EQ(range.rows, 150);
}

TEST(FindTrimRangeTest, RowsThatNeverArrivedAreBlank) {
  // Only 20 rows of 30000 are held; the rest count as blank without being
  // looked at (the buffer holds only the 20).
  std::vector<uint8_t> page(20 * 4, 0);
  page[5 * 4] = 9;
  TrimRange range = FindTrimRange(page.data(), 4, 30000, 20);
  // The trailing scan leaves 150 rows and the leading one cuts the 5 above the ink.
  EXPECT_EQ(range.first, 5);
  EXPECT_EQ(range.rows, 145);
}

}  // namespace
}  // namespace labelimaging
