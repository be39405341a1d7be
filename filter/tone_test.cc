// Tests of the tone tables and their application.
#include "filter/tone.h"

#include <gtest/gtest.h>

#include <vector>

namespace labelfilter {
namespace {

// Checks the tone tables at chosen entries, then their effect on short rows. The table tests walk
// lists of parameter and expected entries; the row tests build the tables they need first and
// compare the whole row afterwards.
struct Entry {
  int k;
  int value;
};

TEST(BuildToneTableTest, Brightness) {
  struct Case {
    int16_t param;
    std::vector<Entry> entries;
  };
  // The shift is param * 255 / 128 cut toward zero, so 50 adds 99 and -50 takes 99 away. Entries
  // sit where results meet the limits: at -50, 99 gives 0 and 100 gives 1.
  const Case cases[] = {
      {-50, {{1, 0}, {100, 1}, {254, 155}, {99, 0}}},
      {50, {{1, 100}, {156, 255}, {0, 99}, {155, 254}}},
      {1, {{10, 11}, {255, 255}}},
      {-1, {{10, 9}, {0, 0}}},
      {0, {{0, 0}, {200, 200}}},
  };
  for (const Case& c : cases) {
    ToneTables t{};
    BuildToneTable(TONE_BRIGHTNESS, c.param, &t);
    for (const Entry& e : c.entries) EXPECT_EQ(t.byBrightness[e.k], e.value) << c.param << " k=" << e.k;
  }
}

TEST(BuildToneTableTest, Contrast) {
  struct Case {
    int16_t param;
    std::vector<Entry> entries;
  };
  // At 50 the ends clamp, as 0 would become -64; at -50 the range narrows to 64..192.
  const Case cases[] = {
      {50, {{0, 0}, {64, 32}, {100, 86}, {128, 128}, {200, 236}, {255, 255}}},
      {-50, {{0, 64}, {100, 114}, {128, 128}, {200, 164}, {255, 192}}},
  };
  for (const Case& c : cases) {
    ToneTables t{};
    BuildToneTable(TONE_CONTRAST, c.param, &t);
    for (const Entry& e : c.entries) EXPECT_EQ(t.byContrast[e.k], e.value) << c.param << " k=" << e.k;
  }
}

TEST(ApplyToneTest, BrightnessSparesWhiteAndBlackContrastDoesNot) {
  ToneTables t{};
  BuildToneTable(TONE_BRIGHTNESS, 50, &t);
  BuildToneTable(TONE_CONTRAST, -50, &t);

  std::vector<uint8_t> row = {0, 1, 100, 255};
  ApplyTone(row.data(), 4, 50, 0, t);
  EXPECT_EQ(row, (std::vector<uint8_t>{0, 100, 199, 255}));

  row = {0, 1, 100, 255};
  ApplyTone(row.data(), 4, 0, -50, t);
  EXPECT_EQ(row, (std::vector<uint8_t>{64, 64, 114, 192}));

  // Brightness first, then contrast on the result.
  row = {0, 1};
  // 1 is raised to 100, then contrast gives 100 + 14 = 114; 0 skips brightness but still becomes
  // 64.
  ApplyTone(row.data(), 2, 50, -50, t);
  EXPECT_EQ(row, (std::vector<uint8_t>{64, 114}));
}

TEST(ApplyToneTest, ZeroParametersLeaveRowAndIgnoreTables) {
  ToneTables t{};  // all zero: any lookup would blank the row
  std::vector<uint8_t> row = {3, 128, 250};
  ApplyTone(row.data(), 3, 0, 0, t);
  EXPECT_EQ(row, (std::vector<uint8_t>{3, 128, 250}));
}

TEST(ApplyToneTest, OnlyTheGivenLengthChanges) {
  ToneTables t{};
  BuildToneTable(TONE_CONTRAST, -50, &t);
  // The third value lies beyond the length of 2; a lookup would turn it into 64.
  std::vector<uint8_t> row = {0, 0, 0};
  ApplyTone(row.data(), 2, 0, -50, t);
  EXPECT_EQ(row, (std::vector<uint8_t>{64, 64, 0}));
}

}  // namespace
}  // namespace labelfilter
