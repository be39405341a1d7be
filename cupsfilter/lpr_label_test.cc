// The LPRng job's label from paper information text: the same description
// as the CUPS filter's, so the placement rule takes the same pages as the
// label's own.
#include "cupsfilter/lpr_label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cupsfilter {
using labelimaging::LabelGeometry;
using labelimaging::PixelsToMm;
using labelimaging::PlacePage;
using labelimaging::Placement;

namespace {

// Checks the label built from paper information text, first its measurements, then how the
// placement rule treats pages on it. The three tests share this text: four lines carry both
// numbers, and the last lacks its second so that the refusal test has a malformed line to meet.
// The built-in items and the custom format must stay, since the expected widths and lengths are
// worked from their numbers.
constexpr char kPaperInf[] =
    "tzS12mm:\t70\t353\n"
    "tzS18mm:\t112\t353\n"
    "tzHS12mm:\t66\t353\n"
    "TzL_tzS18mm__Box_Label/Box Label:\t112\t496\n"
    "tzS24mm:\t128\n";

TEST(LprLabelGeometryTest, DescribesBuiltInItemsAndFormats) {
  struct Case {
    const char* media;
    int dots, lines;
    double width_mm;
    // Empty for a built-in item; the custom format takes width_mm from its 112 dots and has the 18
    // mm of the tape in its identifier here.
    std::vector<double> other_widths_mm;
  } cases[] = {
      {"tzS12mm", 70, 353, 12.0, {}},
      {"tzHS12mm", 66, 353, 12.0, {}},
      {"TzL_tzS18mm__Box_Label", 112, 496, PixelsToMm(112), {18.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.media);
    LabelGeometry label;
    std::string error;
    ASSERT_TRUE(LprLabelGeometry(kPaperInf, c.media, &label, &error)) << error;
    EXPECT_EQ(label.dots, c.dots);
    EXPECT_EQ(label.lines, c.lines);
    EXPECT_DOUBLE_EQ(label.width_mm, c.width_mm);
    EXPECT_EQ(label.other_widths_mm, c.other_widths_mm);
    // 353 lines come to about 49.9 mm and 496 lines to about 70.1 mm.
    EXPECT_NEAR(label.length_mm, c.lines * 25.44 / 180, 0.1);
  }
}

TEST(LprLabelGeometryTest, PlacesALabelSizedPageAtOneToOne) {
  LabelGeometry label;
  std::string error;
  ASSERT_TRUE(LprLabelGeometry(kPaperInf, "tzS12mm", &label, &error)) << error;
  // 50 x 12 mm and 12 x 50 mm at 180 dpi, and A4.
  const Placement landscape = PlacePage(354, 85, label, {});
  // The page is 85 dots across and the label prints 70, yet the scale must stay 1: the page is
  // matched to the tape's 12 mm, not to its printable dots.
  EXPECT_TRUE(landscape.label_sized);
  EXPECT_FALSE(landscape.portrait);
  EXPECT_EQ(landscape.scale, 1.0);
  const Placement portrait = PlacePage(85, 354, label, {});
  EXPECT_TRUE(portrait.label_sized);
  EXPECT_TRUE(portrait.portrait);
  const Placement a4 = PlacePage(1488, 2105, label, {});
  EXPECT_FALSE(a4.label_sized);
  // Fitting A4's 1488 dots across 70 gives about 0.047.
  EXPECT_LT(a4.scale, 0.1);
}

TEST(LprLabelGeometryTest, RefusesMissingAndMalformedLines) {
  // In turn: no line at all, a line without its second number, a format's name instead of its
  // identifier, and no media.
  for (const char* media : {"tzS6mm", "tzS24mm", "Box Label", ""}) {
    LabelGeometry label;
    std::string error;
    EXPECT_FALSE(LprLabelGeometry(kPaperInf, media, &label, &error)) << media;
    EXPECT_NE(error.find("media \"" + std::string(media) + "\""), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace cupsfilter
