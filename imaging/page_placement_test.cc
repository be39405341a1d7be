// The page placement rule, as a table of page sizes and options.
#include "imaging/page_placement.h"

#include <gtest/gtest.h>

namespace labelimaging {
namespace {

// tzS12mm: 12 x 50 mm, 70 printable dots, 353 lines.
LabelGeometry Label12() {
  LabelGeometry label;
  label.width_mm = 12;
  label.length_mm = 50;
  label.dots = 70;
  label.lines = 353;
  return label;
}

TEST(PlacePage, Table) {
  struct Case {
    const char* what;
    int width, height;  // page pixels at 180 dpi
    Scaling scaling;
    int orientation;
    bool portrait, turned, label_sized;
    double scale;
  } cases[] = {
      {"landscape label", 354, 85, Scaling::kAuto, 0, false, false, true, 1.0},
      {"portrait label", 85, 354, Scaling::kAuto, 0, true, false, true, 1.0},
      {"portrait label of the printable dots (old PPD)", 70, 353, Scaling::kAuto, 0, true, false, true, 1.0},
      {"landscape, orientation 3", 354, 85, Scaling::kAuto, 3, false, false, true, 1.0},
      {"landscape, orientation 4", 354, 85, Scaling::kAuto, 4, false, false, true, 1.0},
      {"landscape, orientation 5", 354, 85, Scaling::kAuto, 5, false, true, true, 1.0},
      {"landscape, orientation 6", 354, 85, Scaling::kAuto, 6, false, true, true, 1.0},
      {"portrait, orientation 6", 85, 354, Scaling::kAuto, 6, true, true, true, 1.0},
      {"A4 fits best as portrait", 1488, 2105, Scaling::kAuto, 0, true, false, false, 70.0 / 1488},
      {"A4 as landscape", 1488, 2105, Scaling::kAuto, 4, false, false, false, 70.0 / 2105},
      {"A4 fill", 1488, 2105, Scaling::kFill, 0, true, false, false, 353.0 / 2105},
      {"A4 none", 1488, 2105, Scaling::kNone, 0, true, false, false, 1.0},
      {"label fit", 354, 85, Scaling::kFit, 0, false, false, true, 70.0 / 85},
      {"wrong label size", 85, 213, Scaling::kAuto, 0, true, false, false, 70.0 / 85},
  };
  for (const Case& c : cases) {
    PlacementOptions options;
    options.scaling = c.scaling;
    options.orientation = c.orientation;
    const Placement p = PlacePage(c.width, c.height, Label12(), options);
    EXPECT_EQ(p.portrait, c.portrait) << c.what;
    EXPECT_EQ(p.turned, c.turned) << c.what;
    EXPECT_EQ(p.label_sized, c.label_sized) << c.what;
    EXPECT_NEAR(p.scale, c.scale, 1e-9) << c.what;
  }
}

// A label as long as the tape is wide (12 x 12.7 mm) is its size both
// ways: a document page stands along the tape, a raster page across it.
TEST(PlacePage, NearlySquareLabelStandsAsItsKindStands) {
  LabelGeometry label = Label12();
  label.length_mm = 12.7;
  label.lines = 90;
  const struct {
    const char* what;
    int width, height;
    bool stands_across, portrait;
  } cases[] = {
      {"document page, 90 along", 90, 85, false, false},
      {"document page, 85 along", 85, 90, false, false},
      {"raster page, 85 across", 85, 90, true, true},
      {"raster page, 90 across", 90, 85, true, true},
      {"raster page of the label's size one way only", 354, 85, true, false},
  };
  for (const auto& c : cases) {
    PlacementOptions options;
    options.stands_across = c.stands_across;
    const LabelGeometry& geometry = c.width == 354 ? Label12() : label;
    const Placement p = PlacePage(c.width, c.height, geometry, options);
    EXPECT_TRUE(p.label_sized) << c.what;
    EXPECT_EQ(p.portrait, c.portrait) << c.what;
  }
}

// A page with one dark pixel; where it lands in labelfilter's page image.
struct Dot {
  int column, row;
};
Dot Land(int width, int height, int x, int y, int orientation) {
  GrayImage page;
  page.width = width;
  page.height = height;
  page.pixels.assign(static_cast<size_t>(width) * height, 255);
  page.pixels[static_cast<size_t>(y) * width + x] = 0;
  PlacementOptions options;
  options.orientation = orientation;
  const LabelGeometry label = Label12();
  GrayImage out;
  RenderPlacement(page, PlacePage(width, height, label, options), label, &out);
  for (int r = 0; r < out.height; ++r) {
    for (int c = 0; c < out.width; ++c) {
      if (out.pixels[static_cast<size_t>(r) * out.width + c] == 0) return {c, r};
    }
  }
  return {-1, -1};
}

TEST(RenderPlacement, WhereAPixelLands) {
  // Image column j is dot 69 - j; the view's y is the dot.
  struct Case {
    const char* what;
    int width, height, x, y, orientation;
    int column, row;
  } cases[] = {
      // Landscape 354 x 85: left edge first (row = x - 0 after centring by
      // -0.5 -> 0 or 1), top (y = 8, the first printable dot) at dot 0.
      {"landscape top left of the printable window", 354, 85, 1, 8, 0, 69, 0},
      {"landscape bottom right", 354, 85, 353, 77, 0, 0, 352},
      // Turned: the opposite corner (the half pixel of centring goes the
      // other way).
      {"landscape turned (5)", 354, 85, 1, 8, 5, 1, 351},
      // Portrait 85 x 354: top row first; its right edge at the low dots.
      {"portrait top right", 85, 354, 76, 1, 0, 69, 0},
      {"portrait bottom left", 85, 354, 7, 353, 0, 0, 352},
      {"portrait turned (6)", 85, 354, 76, 1, 6, 1, 351},
  };
  for (const Case& c : cases) {
    const Dot d = Land(c.width, c.height, c.x, c.y, c.orientation);
    EXPECT_EQ(d.column, c.column) << c.what << " row " << d.row;
    EXPECT_EQ(d.row, c.row) << c.what;
  }
}

TEST(ParsePageRanges, Table) {
  std::vector<std::pair<int, int>> r;
  ASSERT_TRUE(ParsePageRanges("1-3,5,8-", &r));
  EXPECT_TRUE(InPageRanges(r, 2));
  EXPECT_FALSE(InPageRanges(r, 4));
  EXPECT_TRUE(InPageRanges(r, 5));
  EXPECT_TRUE(InPageRanges(r, 99));
  EXPECT_FALSE(ParsePageRanges("3-1", &r));
  EXPECT_FALSE(ParsePageRanges("a", &r));
  EXPECT_FALSE(ParsePageRanges("", &r));
}

}  // namespace
}  // namespace labelimaging
