// --same-length: blank lines where the alignment puts the spare tape.
#include "labelprint/same_length.h"

#include <gtest/gtest.h>

namespace labelprint {
namespace {

// A label of `lines` lines of 2 dots, each line's dots its number + 1.
labelimaging::DrawnLabel Label(int lines) {
  labelimaging::DrawnLabel label;
  label.dots = 2;
  label.lines = lines;
  for (int i = 0; i < lines; ++i) label.rows.insert(label.rows.end(), 2, static_cast<uint8_t>(i + 1));
  return label;
}

TEST(SameLength, PadsEveryLabelToTheLongest) {
  using labelimaging::TextAlign;
  struct Case {
    TextAlign align;
    std::vector<uint8_t> short_rows;  // the 2-line label made 5 lines long
  } cases[] = {
      {TextAlign::kLeft, {1, 1, 2, 2, 0, 0, 0, 0, 0, 0}},
      {TextAlign::kCenter, {0, 0, 1, 1, 2, 2, 0, 0, 0, 0}},
      {TextAlign::kRight, {0, 0, 0, 0, 0, 0, 1, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    std::vector<labelimaging::DrawnLabel> labels = {Label(2), Label(5), Label(5)};
    const std::vector<uint8_t> longest = labels[1].rows;
    MakeSameLength(c.align, &labels);
    for (const labelimaging::DrawnLabel& label : labels) EXPECT_EQ(label.lines, 5);
    EXPECT_EQ(labels[0].rows, c.short_rows);
    EXPECT_EQ(labels[1].rows, longest);
  }
}

}  // namespace
}  // namespace labelprint
