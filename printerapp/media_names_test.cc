// Media sizes are the tape's width as sold by the label's length, their
// margins leave exactly the tape's printable dots, and their names lead
// back to the item.
#include "printerapp/media_names.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "imaging/label_imaging.h"

namespace printerapp {
namespace {

// A PWG dimension as CUPS's IPP Everywhere test takes it: no leading zero
// before other digits, no trailing zero after the point.
bool IsPwgNumber(std::string_view text) {
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  if (whole.empty() || (whole[0] == '0' && whole.size() > 1)) return false;
  for (char c : whole) {
    if (c < '0' || c > '9') return false;
  }
  if (dot == std::string_view::npos) return whole[0] != '0';
  const std::string_view fraction = text.substr(dot + 1);
  if (fraction.empty() || fraction.back() == '0') return false;
  for (char c : fraction) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// om_NAME_WxHmm, NAME of lower-case letters, digits and "-".
bool IsMetricPwgName(std::string_view name) {
  if (!name.starts_with("om_") || !name.ends_with("mm")) return false;
  const size_t last = name.rfind('_');
  if (last <= 3) return false;
  const std::string_view part = name.substr(3, last - 3);
  if (part[0] == '-') return false;
  for (char c : part) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  const std::string_view dims = name.substr(last + 1, name.size() - last - 3);
  const size_t x = dims.find('x');
  return x != std::string_view::npos && IsPwgNumber(dims.substr(0, x)) && IsPwgNumber(dims.substr(x + 1));
}

TEST(MediaNames, MetricNamePatternCanFail) {
  EXPECT_TRUE(IsMetricPwgName("om_tzs3-5mm-50mm_3.5x50mm"));
  EXPECT_TRUE(IsMetricPwgName("om_tzs3-5mm-50mm_3.39x49.82mm"));
  EXPECT_FALSE(IsMetricPwgName("om_tzs3.5mm-50mm_3.39x49.82mm"));
  EXPECT_FALSE(IsMetricPwgName("om_tzs12mm-50mm_9.50x49.82mm"));
  EXPECT_FALSE(IsMetricPwgName("oe_tzs12mm-50mm_9.88x49.82mm"));
  EXPECT_FALSE(IsMetricPwgName("om_tzs12mm-50mm_9.88x04mm"));
}

TEST(MediaNames, SizesAreTheTapesWidthAndMarginsLeaveItsDots) {
  for (const labelimaging::ModelSpec& model : labelimaging::TapeModels()) {
    for (const MediaSize& size : ModelMedia(model)) {
      SCOPED_TRACE(size.pwg_name);
      const labelimaging::MediaSpec* media_item = labelimaging::FindMediaSpec(size.item);
      ASSERT_NE(media_item, nullptr);
      EXPECT_EQ(size.width, std::lround(media_item->width_mm * 100));
      EXPECT_EQ(size.length, media_item->length_mm * 100);
      EXPECT_EQ(size.tube, media_item->heat_shrink);
      // The printable width (cupsRasterInitPWGHeader: hundredths * dpi /
      // 2540, rounded down) is the tape's dots, centred.
      EXPECT_EQ((size.width - 2 * size.margin) * kDotsPerInch / 2540, media_item->printable_dots);
      EXPECT_LE(std::abs(size.width - 2 * size.margin - HundredthsForDots(media_item->printable_dots)), 1);
      EXPECT_GE(size.margin, SmallestMargin(model));
      EXPECT_EQ(ItemOfMedia(model, size.pwg_name, size.width, !size.tube), size.item);
      // A custom size of the width snaps to the item of its kind.
      EXPECT_EQ(ItemOfMedia(model, "custom_x", size.width, size.tube), size.item);
      // The name's dimensions are the size (PAPPL reads them back from it),
      // written the PWG way: no trailing zeros, no dot in the name part.
      EXPECT_TRUE(size.pwg_name.ends_with("_" + MillimetreText(size.width) + "x" + MillimetreText(size.length) + "mm"));
      EXPECT_TRUE(IsMetricPwgName(size.pwg_name));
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
  for (const labelimaging::ModelSpec& model : labelimaging::TapeModels()) {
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

TEST(MediaNames, TubeIsLoadedWhenTheTypeOrTheNamedItemSaysSo) {
  const labelimaging::ModelSpec* model = labelimaging::FindModel("lw4100dx");
  ASSERT_NE(model, nullptr);
  const std::optional<MediaSize> tape = MediaSizeOf("tzS12mm");
  const std::optional<MediaSize> tube = MediaSizeOf("tzHS12mm");
  ASSERT_TRUE(tape && tube);
  EXPECT_FALSE(TubeLoaded(*model, tape->pwg_name, tape->width, "labels-continuous"));
  EXPECT_TRUE(TubeLoaded(*model, tape->pwg_name, tape->width, kMediaTypeTube));
  EXPECT_TRUE(TubeLoaded(*model, tube->pwg_name, tube->width, "labels-continuous"));
  EXPECT_FALSE(TubeLoaded(*model, "custom_12x80mm", 1200, ""));  // a custom size names no kind
}

TEST(MediaNames, CustomSizesSnapToTheNearestItemOfTheKind) {
  const labelimaging::ModelSpec* model = labelimaging::FindModel("lw4100dx");
  ASSERT_NE(model, nullptr);
  const std::optional<MediaSize> twelve = MediaSizeOf("tzS12mm", 12345);
  const std::optional<MediaSize> tube = MediaSizeOf("tzHS12mm");
  ASSERT_TRUE(twelve && tube);
  EXPECT_EQ(twelve->pwg_name, "om_tzs12mm-123mm_12x123.45mm");
  EXPECT_EQ(tube->pwg_name, "om_tzhs12mm-50mm_12x50mm");
  EXPECT_EQ(twelve->width, 1200);
  EXPECT_EQ(twelve->margin, 106);
  // The 12 mm tape's width as sold, not its printable width, is 12 mm.
  EXPECT_EQ(ItemOfMedia(*model, "custom_12x80mm_12x80mm", 1200, false), "tzS12mm");
  EXPECT_EQ(ItemOfMedia(*model, "custom_12x80mm_12x80mm", 1200, true), "tzHS12mm");
  EXPECT_EQ(ItemOfMedia(*model, "custom_11.99x80mm", 1199, false), "tzS12mm");
  EXPECT_EQ(ItemOfMedia(*model, "custom_11.2x80mm", 1120, false), "tzS12mm");
  EXPECT_EQ(ItemOfMedia(*model, "custom_3.5x80mm", 350, false), "tzS3.5mm");
  EXPECT_EQ(ItemOfMedia(*model, "custom_24x80mm", 2400, true), "tzHS24mm");
  // Named sizes keep their item.
  EXPECT_EQ(ItemOfMedia(*model, tube->pwg_name, tube->width, false), "tzHS12mm");
  EXPECT_EQ(ItemOfMedia(*model, twelve->pwg_name, twelve->width, true), "tzS12mm");
  // Farther than the tolerance from every tape: none; no 3.5 mm tube.
  EXPECT_EQ(ItemOfMedia(*model, "custom_1x2mm", 100, false), std::nullopt);
  EXPECT_EQ(ItemOfMedia(*model, "custom_10.5x50mm", 1050, false), std::nullopt);
  EXPECT_EQ(ItemOfMedia(*model, "custom_3.5x50mm", 350, true), std::nullopt);
  EXPECT_EQ(MediaSizeOf("no such tape"), std::nullopt);
}

TEST(MediaNames, SmallestMarginAndHighResolutionOfTheModels) {
  EXPECT_EQ(SmallestMargin(*labelimaging::FindModel("lw4100dx")), MediaSizeOf("tzS3.5mm")->margin);
  EXPECT_EQ(MediaSizeOf("tzS3.5mm")->margin, 5);
  EXPECT_TRUE(OffersHighResolution(*labelimaging::FindModel("lw4100dx")));
  EXPECT_TRUE(OffersHighResolution(*labelimaging::FindModel("lwe500")));
  EXPECT_FALSE(OffersHighResolution(*labelimaging::FindModel("lw12s")));
}

}  // namespace
}  // namespace printerapp
