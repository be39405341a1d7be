// Media sizes give exactly the tape's dots and the label's lines at 180 dpi
// the way PWG raster headers are sized, and their names lead back to the
// item.
#include "printerapp/media_names.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "imaging/label_imaging.h"

namespace printerapp {
namespace {

TEST(MediaNames, SizesGiveTheTapesDotsAndTheLabelsLines) {
  for (const models::ModelSpec& model : models::TapeModels()) {
    for (const MediaSize& size : ModelMedia(model)) {
      SCOPED_TRACE(size.pwg_name);
      const models::MediaSpec* media_item = models::FindMediaSpec(size.item);
      ASSERT_NE(media_item, nullptr);
      // cupsRasterInitPWGHeader: hundredths * dpi / 2540, rounded down.
      EXPECT_EQ(size.width * kDotsPerInch / 2540, media_item->printable_dots);
      EXPECT_EQ(LinesOfLength(size.length), models::LengthDots(media_item->length_mm));
      const models::MediaSpec* other = models::FindMediaSpec(size.item);
      EXPECT_EQ(ItemOfMedia(model, size.pwg_name, size.width, !other->heat_shrink), size.item);
      // The name's dimensions are the size (PAPPL reads them back from it),
      // written the PWG way: no trailing zeros, no dot in the name part.
      EXPECT_TRUE(size.pwg_name.ends_with("_" + MillimetreText(size.width) + "x" + MillimetreText(size.length) + "mm"));
      // The pattern CUPS's IPP Everywhere test holds metric names to.
      static const std::regex kMetricName(
          "om_[a-z0-9][-a-z0-9]*_([1-9][0-9]*(.[0-9]*[1-9])?|0.[0-9]*[1-9])x([1-9][0-9]*(.[0-9]*[1-9])?|0.[0-9]*[1-9])mm");
      EXPECT_TRUE(std::regex_match(size.pwg_name, kMetricName));
      // A metric self-describing name that libcups reads back to the size.
      EXPECT_TRUE(size.pwg_name.starts_with("om_"));
      pwg_media_t* pwg = pwgMediaForPWG(size.pwg_name.c_str());
      ASSERT_NE(pwg, nullptr);
      EXPECT_EQ(pwg->width, size.width);
      EXPECT_EQ(pwg->length, size.length);
    }
  }
}

TEST(MediaNames, EveryModelMediaItemIsASize) {
  for (const models::ModelSpec& model : models::TapeModels()) {
    EXPECT_EQ(ModelMedia(model).size(), model.media.size()) << model.code;
  }
}

TEST(MediaNames, MillimetresWithoutTrailingZeros) {
  EXPECT_EQ(MillimetreText(988), "9.88");
  EXPECT_EQ(MillimetreText(950), "9.5");
  EXPECT_EQ(MillimetreText(400), "4");
  EXPECT_EQ(MillimetreText(100000), "1000");
  EXPECT_EQ(MillimetreText(5), "0.05");
}

TEST(MediaNames, HundredthsForDotsIsTheSmallestSizeThatGivesThem) {
  for (int dots = 1; dots <= 8000; ++dots) {
    const int h = HundredthsForDots(dots);
    ASSERT_EQ(h * kDotsPerInch / 2540, dots);
    ASSERT_LT((h - 1) * kDotsPerInch / 2540, dots);
  }
}

TEST(MediaNames, CustomSizesSnapToTheNearestItemOfTheLoadedKind) {
  const models::ModelSpec* model = models::FindModel("lw4100dx");
  ASSERT_NE(model, nullptr);
  const std::optional<MediaSize> twelve = MediaSizeOf("tzS12mm", 12345);
  const std::optional<MediaSize> tube = MediaSizeOf("tzHS12mm");
  ASSERT_TRUE(twelve && tube);
  // The 12 mm tube's width lies within the tolerance of the 12 mm tape's.
  ASSERT_LT(std::abs(twelve->width - tube->width), kWidthTolerance);
  EXPECT_EQ(ItemOfMedia(*model, "custom_9.88x123.45mm", twelve->width, false), "tzS12mm");
  EXPECT_EQ(ItemOfMedia(*model, "custom_9.32x49.82mm", tube->width, false), "tzS12mm");
  EXPECT_EQ(ItemOfMedia(*model, "custom_9.32x49.82mm", tube->width, true), "tzHS12mm");
  EXPECT_EQ(ItemOfMedia(*model, "custom_9.88x49.82mm", twelve->width, true), "tzHS12mm");
  EXPECT_EQ(ItemOfMedia(*model, "custom_9.50x49.82mm", twelve->width - 38, false), "tzS12mm");
  // Named sizes keep their item, whatever is loaded.
  EXPECT_EQ(ItemOfMedia(*model, tube->pwg_name, tube->width, false), "tzHS12mm");
  EXPECT_EQ(ItemOfMedia(*model, twelve->pwg_name, twelve->width, true), "tzS12mm");
  // Farther than the tolerance from every tape: none.
  EXPECT_EQ(ItemOfMedia(*model, "custom_1x2mm", 100, false), std::nullopt);
  EXPECT_EQ(ItemOfMedia(*model, "custom_11x50mm", twelve->width + kWidthTolerance + 1, false), std::nullopt);
  EXPECT_EQ(MediaSizeOf("no such tape"), std::nullopt);
}

}  // namespace
}  // namespace printerapp
