// Pages of other resolutions brought to 180 dpi keep their size in
// millimetres and their picture.
#include "imaging/page_resample.h"

#include <gtest/gtest.h>

#include <vector>

namespace labelimaging {
namespace {

// A page with its left half black, `width` x `height` pixels.
GrayImage HalfBlack(int width, int height) {
  GrayImage page;
  page.width = width;
  page.height = height;
  page.pixels.assign(static_cast<size_t>(width) * height, 255);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width / 2; ++x) page.pixels[static_cast<size_t>(y) * width + x] = 0;
  }
  return page;
}

struct Case {
  const char* name;
  int width, height, x_dpi, y_dpi;
  int want_width, want_height;
};

TEST(PageResample, KeepsTheSizeAndThePicture) {
  const std::vector<Case> cases = {
      {"180 dpi stays", 354, 85, 180, 180, 354, 85},
      {"360 dpi: every second pixel", 708, 170, 360, 360, 354, 85},
      {"300 dpi: 50 x 12 mm", 591, 142, 300, 300, 355, 85},
      {"300 x 150 dpi", 600, 150, 300, 150, 360, 180},
      {"72 dpi enlarged", 100, 50, 72, 72, 250, 125},
      {"no resolution named stays", 100, 50, 0, 0, 100, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrayImage page = HalfBlack(c.width, c.height);
    ResampleTo180(c.x_dpi, c.y_dpi, &page);
    ASSERT_EQ(page.width, c.want_width);
    ASSERT_EQ(page.height, c.want_height);
    ASSERT_EQ(page.pixels.size(), static_cast<size_t>(page.width) * page.height);
    // Left of the middle black, right of it white, on every row; the
    // column at the middle may be a mean.
    for (int y = 0; y < page.height; ++y) {
      const uint8_t* row = page.pixels.data() + static_cast<size_t>(y) * page.width;
      EXPECT_EQ(row[0], 0);
      EXPECT_EQ(row[page.width / 2 - 2], 0);
      EXPECT_EQ(row[page.width / 2 + 1], 255);
      EXPECT_EQ(row[page.width - 1], 255);
    }
  }
}

TEST(PageResample, PixelsAt180) {
  EXPECT_EQ(PixelsAt180(300, 300), 180);
  EXPECT_EQ(PixelsAt180(1, 600), 1);
  EXPECT_EQ(PixelsAt180(85, 180), 85);
  EXPECT_EQ(PixelsAt180(77, 0), 77);
}

}  // namespace
}  // namespace labelimaging
