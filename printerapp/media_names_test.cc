// Media sizes give exactly the tape's dots and the label's lines at 180 dpi
// the way PWG raster headers are sized, and their names lead back to the
// item.
#include "printerapp/media_names.h"

#include <gtest/gtest.h>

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
      EXPECT_EQ(size.width * kDotsPerInch / 2540, media_item->nPrintableDots);
      EXPECT_EQ(LinesOfLength(size.length), models::LengthDots(media_item->nLengthMm));
      EXPECT_EQ(ItemOfMedia(model, size.pwg_name, size.width), size.item);
      // The name's dimensions are the size (PAPPL reads them back from it).
      char dims[64];
      std::snprintf(dims, sizeof dims, "_%d.%02dx%d.%02dmm", size.width / 100, size.width % 100, size.length / 100,
                    size.length % 100);
      EXPECT_TRUE(size.pwg_name.ends_with(dims));
    }
  }
}

TEST(MediaNames, EveryModelMediaItemIsASize) {
  for (const models::ModelSpec& model : models::TapeModels()) {
    EXPECT_EQ(ModelMedia(model).size(), model.media.size()) << model.code;
  }
}

TEST(MediaNames, HundredthsForDotsIsTheSmallestSizeThatGivesThem) {
  for (int dots = 1; dots <= 8000; ++dots) {
    const int h = HundredthsForDots(dots);
    ASSERT_EQ(h * kDotsPerInch / 2540, dots);
    ASSERT_LT((h - 1) * kDotsPerInch / 2540, dots);
  }
}

TEST(MediaNames, CustomLengthsByWidth) {
  const models::ModelSpec* model = models::FindModel("lw4100dx");
  ASSERT_NE(model, nullptr);
  const std::optional<MediaSize> twelve = MediaSizeOf("tzS12mm", 12345);
  ASSERT_TRUE(twelve);
  EXPECT_EQ(ItemOfMedia(*model, "custom_9.88x123.45mm", twelve->width), "tzS12mm");
  EXPECT_EQ(ItemOfMedia(*model, "custom_1x2mm", 100), std::nullopt);
  EXPECT_EQ(MediaSizeOf("no such tape"), std::nullopt);
}

}  // namespace
}  // namespace printerapp
