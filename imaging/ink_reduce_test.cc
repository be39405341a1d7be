#include "imaging/ink_reduce.h"

#include <gtest/gtest.h>

#include <vector>

namespace labelimaging {
namespace {

// One 3 x 3 block (rows top to bottom) reduced to one pixel.
uint8_t Reduce(std::vector<uint8_t> block, int rows = 3, int width = 3) {
  uint8_t out = 0;
  ReduceInkRow(block.data(), 3, width, rows, 3, 1, &out);
  return out;
}

TEST(InkReduceTest, AnyPartOfAShapeInksThePixel) {
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    uint8_t want;
  } cases[] = {
      {"paper", {255, 255, 255, 255, 255, 255, 255, 255, 255}, 255},
      {"one fine pixel of black", {255, 255, 255, 255, 0, 255, 255, 255, 255}, 0},
      {"a grey fill's edge", {255, 255, 255, 128, 128, 128, 255, 255, 255}, 128},
      {"image tones take their mean", {0, 90, 90, 90, 90, 90, 90, 90, 180}, 90},
      {"image tones with paper", {200, 100, 255, 255, 255, 255, 255, 255, 255}, 232},
  };
  for (const Case& c : cases) EXPECT_EQ(Reduce(c.block), c.want) << c.what;
}

TEST(InkReduceTest, TheBlocksBeyondThePageEdgeArePaper) {
  // Two fine rows and two fine columns of a 3 x 3 block are left at the
  // page's edge: a shape in them still inks the pixel, tones count the
  // missing part as paper.
  EXPECT_EQ(Reduce({255, 0, 9, 255, 255, 9, 9, 9, 9}, 2, 2), 0);
  EXPECT_EQ(Reduce({30, 60, 9, 90, 120, 9, 9, 9, 9}, 2, 2), (30 + 60 + 90 + 120 + 5 * 255 + 4) / 9);
  uint8_t out[2] = {0, 0};
  const uint8_t fine[3] = {0, 0, 0};
  ReduceInkRow(fine, 3, 3, 1, 3, 2, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 255) << "a pixel with no fine pixels is paper";

  // Drawn at the resolution itself: the row as it is, paper beyond it.
  const uint8_t row[2] = {7, 200};
  uint8_t three[3] = {0, 0, 0};
  ReduceInkRow(row, 2, 2, 1, 1, 3, three);
  EXPECT_EQ(three[0], 7);
  EXPECT_EQ(three[1], 200);
  EXPECT_EQ(three[2], 255);
}

}  // namespace
}  // namespace labelimaging
