// Tests of the tone curves.
#include "imaging/label_imaging.h"

#include <gtest/gtest.h>

#include <vector>

namespace labelimaging {
namespace {

// Checks the curves through single darkness values and short rows toned in place. Toned runs one
// value through a curve, and the tables of cases pair a parameter with the values expected from
// it; the row tests cover what single values don't show, such as the order of the two steps and
// the length.
struct Entry {
  int k;
  int value;
};

// The curve's value for darkness k.
int Toned(const ToneCurve& curve, int k) {
  uint8_t v = static_cast<uint8_t>(k);
  curve.Apply(&v, 1);
  return v;
}

TEST(ToneCurveTest, Brightness) {
  struct Case {
    int16_t param;
    std::vector<Entry> entries;
  };
  // A parameter of 50 shifts by 50 * 255 / 128 = 99, so 155 ends at 254 and 156 reaches 255. At
  // -50, 100 ends at 1 and 99 at 0.
  const Case cases[] = {
      {-50, {{1, 0}, {100, 1}, {254, 155}, {99, 0}}},
      {50, {{1, 100}, {156, 255}, {155, 254}}},
      {1, {{10, 11}, {254, 255}}},
      {-1, {{10, 9}, {1, 0}}},
      {0, {{0, 0}, {200, 200}}},
  };
  for (const Case& c : cases) {
    const ToneCurve curve(c.param, 0);
    for (const Entry& e : c.entries) EXPECT_EQ(Toned(curve, e.k), e.value) << c.param << " k=" << e.k;
  }
}

TEST(ToneCurveTest, Contrast) {
  struct Case {
    int16_t param;
    std::vector<Entry> entries;
  };
  // Contrast pivots on 128, which never moves. At 50, 100 changes by -28 * 50 / 100 = -14 to 86;
  // at -50, 255 changes by -63, the fraction dropped, to 192.
  const Case cases[] = {
      {50, {{0, 0}, {64, 32}, {100, 86}, {128, 128}, {200, 236}, {255, 255}}},
      {-50, {{0, 64}, {100, 114}, {128, 128}, {200, 164}, {255, 192}}},
  };
  for (const Case& c : cases) {
    const ToneCurve curve(0, c.param);
    for (const Entry& e : c.entries) EXPECT_EQ(Toned(curve, e.k), e.value) << c.param << " k=" << e.k;
  }
}

TEST(ToneCurveTest, BrightnessSparesWhiteAndBlackContrastDoesNot) {
  std::vector<uint8_t> row = {0, 1, 100, 255};
  ToneCurve(50, 0).Apply(row.data(), 4);
  EXPECT_EQ(row, (std::vector<uint8_t>{0, 100, 199, 255}));

  row = {0, 1, 100, 255};
  ToneCurve(0, -50).Apply(row.data(), 4);
  EXPECT_EQ(row, (std::vector<uint8_t>{64, 64, 114, 192}));

  // Brightness first, then contrast on the result.
  row = {0, 1};
  // The order shows in the numbers: 1 goes to 100 and then 114. Contrast first would take both
  // values to 64 and then 163.
  ToneCurve(50, -50).Apply(row.data(), 2);
  EXPECT_EQ(row, (std::vector<uint8_t>{64, 114}));
}

TEST(ToneCurveTest, ZeroParametersLeaveRow) {
  std::vector<uint8_t> row = {3, 128, 250};
  ToneCurve(0, 0).Apply(row.data(), 3);
  ToneCurve().Apply(row.data(), 3);
  EXPECT_EQ(row, (std::vector<uint8_t>{3, 128, 250}));
}

TEST(ToneCurveTest, OnlyTheGivenLengthChanges) {
  std::vector<uint8_t> row = {0, 0, 0};
  // The third byte would also become 64 if Apply ran past the length.
  ToneCurve(0, -50).Apply(row.data(), 2);
  EXPECT_EQ(row, (std::vector<uint8_t>{64, 64, 0}));
}

}  // namespace
}  // namespace labelimaging
