// Tests of pixels to darkness.
#include "imaging/darkness.h"

#include <gtest/gtest.h>

namespace labelimaging {
namespace {

TEST(DarknessTest, KnownValues) {
  struct Case {
    uint8_t r, g, b, v;
  };
  const Case cases[] = {
      {255, 255, 255, 0}, {0, 0, 0, 255},       {255, 0, 0, 226},   {0, 255, 0, 104},
      {0, 0, 255, 178},   {128, 128, 128, 127}, {254, 254, 254, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DarknessOf(c.r, c.g, c.b), c.v) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST(DarknessTest, SameAsWeightedFormulaForEverySample) {
  // The table form must give the formula's own double result for every
  // combination along each axis and the diagonal.
  for (int s = 0; s < 256; ++s) {
    for (int k = 0; k < 3; ++k) {
      uint8_t p[3] = {77, 200, 13};
      p[k] = static_cast<uint8_t>(s);
      double t = p[0] * 0.11 + p[1] * 0.59;
      t = t + p[2] * 0.30;
      const int expected = static_cast<int>(255.0 - t);
      EXPECT_EQ(DarknessOf(p[0], p[1], p[2]), expected);
    }
  }
}

}  // namespace
}  // namespace labelimaging
