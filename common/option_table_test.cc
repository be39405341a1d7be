// The built-in option table and its accessors.
#include "common/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tzstore {
namespace {

std::vector<std::string> Items(const Param& p) {
  std::vector<std::string> items;
  for (int k = 0; k < p.item_count; ++k) items.emplace_back(p.items[k]);
  return items;
}

struct Row {
  int index;
  const char* name;
  const char* option;
  int type;
  std::vector<std::string> items;
  int default_index;  // selection
  int default_value;  // numerical
};

TEST(OptionTableTest, BuiltInTableRowByRow) {
  const std::vector<std::string> off_on = {"OFF", "ON"};
  const Row rows[] = {
      {PARAM_COLLATE, "Collate", "-collate", PARAM_TYPE_LIST, off_on, 0, 0},
      {PARAM_COPIES, "Copies", "-copy", PARAM_TYPE_NUMERIC, {}, 0, 1},
      {PARAM_CHAIN, "Chain", "-chain", PARAM_TYPE_LIST, off_on, 0, 0},
      {PARAM_BRIGHTNESS, "Brightness", "-brit", PARAM_TYPE_NUMERIC, {}, 0, 0},
      {PARAM_CONTRAST, "Contrast", "-cont", PARAM_TYPE_NUMERIC, {}, 0, 0},
      {PARAM_HALFTONE, "Halftone", "-half", PARAM_TYPE_LIST, {"ErrorDiffusion", "Binary", "Dither"}, 0, 0},
      {PARAM_NOCUT, "NoCut", "-nocut", PARAM_TYPE_LIST, off_on, 1, 0},
      {PARAM_TRIMTAPE, "TrimTape", "-trimtape", PARAM_TYPE_LIST, off_on, 0, 0},
      {PARAM_AUTOTYPECUT, "AutoTypeCut", "-cut", PARAM_TYPE_LIST, off_on, 0, 0},
      {PARAM_MIRROR, "Mirror", "-mirro", PARAM_TYPE_LIST, off_on, 0, 0},
      {PARAM_RESOLUTION, "Resolution", "-reso", PARAM_TYPE_LIST, {"180", "360", "720"}, 0, 0},
      {PARAM_MARGIN, "Margin", "-margin", PARAM_TYPE_NUMERIC, {}, 0, 0},
      {PARAM_MEDIA, "Media", "-media", PARAM_TYPE_LIST,
       {"tzS3.5mm", "tzS6mm", "tzS9mm", "tzS12mm", "tzS18mm", "tzS24mm", "tzS36mm", "tzHS6mm", "tzHS9mm",
        "tzHS12mm", "tzHS18mm", "tzHS24mm", "tzFL21x45mm", "tzSAV1789", "tzSAV1957", "tzSAV2067"},
       2, 0},
  };
  RcInfo info;
  InitRcInfo(&info);
  EXPECT_EQ(info.param_count, 13);
  EXPECT_STREQ(info.printer_name, "");
  EXPECT_STREQ(info.custom_media, "");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Param& p = info.param_list[r.index];
    EXPECT_STREQ(p.name, r.name);
    EXPECT_STREQ(p.option, r.option);
    EXPECT_EQ(GetParamType(r.index, &info), r.type);
    EXPECT_EQ(Items(p), r.items);
    EXPECT_EQ(p.min, 0);
    EXPECT_EQ(p.max, 0);
    for (bool flag : p.enabled) EXPECT_FALSE(flag);
    if (r.type == PARAM_TYPE_NUMERIC) {
      EXPECT_EQ(p.value, r.default_value);
    } else {
      EXPECT_EQ(p.index, r.default_index);
      EXPECT_EQ(p.value, 0);
    }
  }
}

TEST(OptionTableTest, LabelsAndInnerValues) {
  RcInfo info;
  InitRcInfo(&info);
  const Param& media = info.param_list[PARAM_MEDIA];
  const char* labels[] = {"3.5 mm",   "6 mm",     "9 mm",     "12 mm",       "18 mm",  "24 mm",
                          "36 mm",    "HS 6 mm",  "HS 9 mm",  "HS 12 mm",    "HS 18 mm", "HS 24 mm",
                          "FL 21x45 mm", "AV1789", "AV1957", "AV2067"};
  const uint16_t inner[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 24, 25, 26, 27};
  for (int k = 0; k < 16; ++k) {
    EXPECT_STREQ(media.labels[k], labels[k]);
    EXPECT_EQ(media.inner_values[k], inner[k]);
  }
  // Everywhere else labels are the item names and inner values the positions.
  const Param& halftone = info.param_list[PARAM_HALFTONE];
  for (int k = 0; k < 3; ++k) {
    EXPECT_STREQ(halftone.labels[k], halftone.items[k]);
    EXPECT_EQ(halftone.inner_values[k], k);
  }
}

TEST(OptionTableTest, ParamTypeOutsideTheTableIsNone) {
  RcInfo info;
  InitRcInfo(&info);
  const std::pair<int, int> cases[] = {{-1, PARAM_TYPE_NONE}, {13, PARAM_TYPE_NONE}, {12, PARAM_TYPE_LIST},
                                       {11, PARAM_TYPE_NUMERIC}, {0, PARAM_TYPE_LIST}};
  for (auto [index, type] : cases) EXPECT_EQ(GetParamType(index, &info), type) << index;
  info.param_count = 5;
  EXPECT_EQ(GetParamType(5, &info), PARAM_TYPE_NONE);
}

TEST(OptionTableTest, FindParamByOptionMatchesWholeSwitchesOnly) {
  RcInfo info;
  InitRcInfo(&info);
  const std::pair<const char*, int> cases[] = {
      {"-mirro", PARAM_MIRROR}, {"-mirror", -1}, {"-cut", PARAM_AUTOTYPECUT}, {"-media", PARAM_MEDIA},
      {"-Media", -1},           {"-copy", PARAM_COPIES}, {"-rcfile", -1},     {"", -1},
  };
  for (auto [option, index] : cases) EXPECT_EQ(FindParamByOption(option, &info), index) << option;
}

TEST(OptionTableTest, InnerValueOfSelectedItem) {
  RcInfo info;
  InitRcInfo(&info);
  EXPECT_EQ(GetPjpInnerValue(PARAM_NOCUT, &info), 1);
  info.param_list[PARAM_RESOLUTION].index = 2;
  EXPECT_EQ(GetPjpInnerValue(PARAM_RESOLUTION, &info), 2);
  info.param_list[PARAM_MEDIA].index = 11;
  EXPECT_EQ(GetPjpInnerValue(PARAM_MEDIA, &info), 12);
}

TEST(OptionTableDeathTest, InnerValueWithoutSelectionStops) {
  RcInfo info;
  InitRcInfo(&info);
  info.param_list[PARAM_CHAIN].index = -1;
  EXPECT_DEATH(GetPjpInnerValue(PARAM_CHAIN, &info), "param->index >= 0");
}

}  // namespace
}  // namespace tzstore
