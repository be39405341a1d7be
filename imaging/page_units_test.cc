// Tests of the unit conversions.
#include "imaging/page_units.h"

#include <gtest/gtest.h>

namespace labelimaging {
namespace {

TEST(PageUnits, AnInchIsTheResolutionInDots) {
  EXPECT_EQ(kDotsPerInch, 180.0);
  EXPECT_DOUBLE_EQ(PixelsToMm(kDotsPerInch), 25.4);
  EXPECT_DOUBLE_EQ(MmToPixels(25.4), 180.0);
}

TEST(PageUnits, ConversionsKeepTheirOrderOfOperations) {
  // The same expressions written out: any change of order shows in the
  // last bit for some of these values.
  for (double v : {1.0, 3.0, 7.0, 64.0, 127.0, 141.7, 1000.0, 7087.0}) {
    EXPECT_EQ(PixelsToMm(v), v * 25.4 / 180.0) << v;
    EXPECT_EQ(MmToPixels(v), v * 180.0 / 25.4) << v;
  }
}

}  // namespace
}  // namespace labelimaging
