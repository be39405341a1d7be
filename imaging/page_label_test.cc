// Labels of their page's own length: a page the tape's width prints 1:1 at
// its length, a wider one is scaled to the tape across with the label as
// long as the scaled page, and lengths stay within the custom range.
#include "imaging/page_label.h"

#include <gtest/gtest.h>

#include <cmath>

namespace labelimaging {
namespace {

int Px(double mm) { return static_cast<int>(std::lround(MmToPixels(mm))); }

struct Case {
  const char* what;
  double width_mm, height_mm;  // the page
  Scaling scaling;
  int orientation;
  bool label_sized;
  int lines;     // the label's
  double scale;  // what the placement rule then does
};

TEST(PageLabel, LengthOfThePage) {
  const Tape& tape = *FindTape("tzS12mm");
  const int min_lines = LinesOfHundredths(MinCustomHundredths());
  const int max_lines = LinesOfHundredths(MaxCustomHundredths());
  const Case cases[] = {
      {"portrait 12 x 80 mm", 12, 80, Scaling::kAuto, 0, true, Px(80), 1.0},
      {"landscape 80 x 12 mm", 80, 12, Scaling::kAuto, 0, true, Px(80), 1.0},
      {"the printable dots, 9.88 x 50 mm", 9.88, 50, Scaling::kAuto, 0, true, Px(50), 1.0},
      {"narrower: 1:1, centred", 6, 30, Scaling::kAuto, 0, false, Px(30), 1.0},
      {"A4 portrait fits across, turned", 210, 297, Scaling::kAuto, 0, false,
       static_cast<int>(std::lround(Px(297) * 70.0 / Px(210))), 70.0 / Px(210)},
      {"A4 asked as portrait", 210, 297, Scaling::kFit, 3, false,
       static_cast<int>(std::lround(Px(297) * 70.0 / Px(210))), 70.0 / Px(210)},
      {"A4 asked as landscape", 210, 297, Scaling::kFit, 4, false,
       static_cast<int>(std::lround(Px(210) * 70.0 / Px(297))), 70.0 / Px(297)},
      {"wider, print-scaling none: cut", 30, 60, Scaling::kNone, 0, false, Px(60), 1.0},
      {"too long: cut to the longest label", 12, 1500, Scaling::kAuto, 0, false, max_lines, 1.0},
      {"too short: the shortest label", 12, 2, Scaling::kAuto, 0, true, min_lines, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlacementOptions asked;
    asked.scaling = c.scaling;
    asked.orientation = c.orientation;
    const int w = Px(c.width_mm), h = Px(c.height_mm);
    const PageLabel label = LabelForPage(w, h, tape, asked);
    EXPECT_EQ(label.label.dots, 70);
    EXPECT_EQ(label.label.lines, c.lines);
    EXPECT_EQ(label.label_sized, c.label_sized);
    const Placement placement = PlacePage(w, h, label.label, label.options);
    EXPECT_NEAR(placement.scale, c.scale, 0.002);
  }
}

// A 12 x 12.7 mm page is the tape's width both ways: a document page's
// length is its width, a raster page's its height.
TEST(PageLabel, NearlySquarePageTakesTheLengthOfHowItStands) {
  const Tape& tape = *FindTape("tzS12mm");
  const struct {
    const char* what;
    bool stands_across;
    int lines;
  } cases[] = {{"document page", false, 85}, {"raster page", true, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlacementOptions asked;
    asked.stands_across = c.stands_across;
    const PageLabel label = LabelForPage(85, 90, tape, asked);
    EXPECT_TRUE(label.label_sized);
    EXPECT_EQ(label.label.lines, c.lines);
  }
}

TEST(PageLabel, NoteNamesThePageAndWhatBecameOfIt) {
  const Tape& tape = *FindTape("tzS12mm");
  const PageLabel label = LabelForPage(Px(210), Px(297), tape, {});
  EXPECT_EQ(PageLabelNote(1, Px(210), Px(297), label, tape),
            "Page 1 is 210.0 x 297.0 mm, not the width of the 12 mm tape (tzS12mm): scaled to 4.7 %, centred, on a "
            "label 14.0 mm long.");
}

}  // namespace
}  // namespace labelimaging
