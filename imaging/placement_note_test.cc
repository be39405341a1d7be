// Tests of the note about a page that is not its label's size.
#include "imaging/placement_note.h"

#include <gtest/gtest.h>

namespace labelimaging {
namespace {

TEST(PlacementNote, HowTable) {
  struct Case {
    double scale;
    const char* how;
  };
  const Case cases[] = {
      {1.0, "printed at 1:1, centred and cut"},
      {0.625, "scaled to 62.5 %, centred"},
      {2.0, "scaled to 200.0 %, centred"},
      {0.00049, "scaled to 0.0 %, centred"},
  };
  for (const Case& c : cases) {
    Placement placement;
    placement.scale = c.scale;
    EXPECT_EQ(PlacementHow(placement), c.how) << c.scale;
  }
}

TEST(PlacementNote, NamesPageLabelAndHow) {
  LabelGeometry label;
  label.width_mm = 12;
  label.length_mm = 50;
  Placement placement;
  placement.scale = 0.5;
  // 720 x 360 pixels at 180 dpi: 101.6 x 50.8 mm.
  EXPECT_EQ(NotLabelSizeNote(3, 720, 360, label, "tzS12mm", placement),
            "Page 3 is 101.6 x 50.8 mm, not the label size 12.0 x 50.0 mm (tzS12mm): scaled to 50.0 %, centred");
}

TEST(PlacementNote, TooLargeNamesThePageAndTheLimit) {
  EXPECT_EQ(TooLargeNote(2, 5080, 297), "Page 2 is 5080.0 x 297.0 mm: larger than any label (at most 1000 mm a side).");
}

}  // namespace
}  // namespace labelimaging
