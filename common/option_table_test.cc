// The built-in option table and its accessors.
#include "common/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tzstore {
namespace {

// Compares a freshly initialised record with a second, handwritten copy of the table, then checks
// the accessors at their limits. The expected values are spelled out instead of being taken from
// the code under test, so a change to the built-in table has to be repeated here. Each test fills
// its own RcInfo and may alter it freely, because the built-in arrays behind it are constant.
std::vector<std::string> Items(const Param& p) {
  std::vector<std::string> items;
  for (int k = 0; k < p.item_count; ++k) items.emplace_back(p.items[k]);
  return items;
}

// One expected parameter. The type decides which default is compared: default_value for numerical
// rows, default_index for lists. The defaults stand here in the opposite order to the built-in
// table's columns.
struct Row {
  int index;
  const char* name;
  const char* option;
  ParamType type;
  std::vector<std::string> items;
  int default_index;  // selection
  int default_value;  // numerical
};

TEST(OptionTableTest, BuiltInTableRowByRow) {
  const std::vector<std::string> off_on = {"OFF", "ON"};
  const Row rows[] = {
      {kParamCollate, "Collate", "-collate", ParamType::kList, off_on, 0, 0},
      {kParamCopies, "Copies", "-copy", ParamType::kNumeric, {}, 0, 1},
      {kParamChain, "Chain", "-chain", ParamType::kList, off_on, 0, 0},
      {kParamBrightness, "Brightness", "-brit", ParamType::kNumeric, {}, 0, 0},
      {kParamContrast, "Contrast", "-cont", ParamType::kNumeric, {}, 0, 0},
      {kParamHalftone, "Halftone", "-half", ParamType::kList, {"ErrorDiffusion", "Binary", "Dither"}, 0, 0},
      {kParamNoCut, "NoCut", "-nocut", ParamType::kList, off_on, 1, 0},
      {kParamTrimTape, "TrimTape", "-trimtape", ParamType::kList, off_on, 0, 0},
      {kParamAutoTypeCut, "AutoTypeCut", "-cut", ParamType::kList, off_on, 0, 0},
      {kParamMirror, "Mirror", "-mirro", ParamType::kList, off_on, 0, 0},
      {kParamResolution, "Resolution", "-reso", ParamType::kList, {"180", "360", "720"}, 0, 0},
      {kParamMargin, "Margin", "-margin", ParamType::kNumeric, {}, 0, 0},
      {kParamMedia,
       "Media",
       "-media",
       ParamType::kList,
       {"tzS3.5mm", "tzS6mm", "tzS9mm", "tzS12mm", "tzS18mm", "tzS24mm", "tzS36mm", "tzHS6mm", "tzHS9mm", "tzHS12mm",
        "tzHS18mm", "tzHS24mm", "tzFL21x45mm", "tzSAV1789", "tzSAV1957", "tzSAV2067"},
       2,
       0},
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
    // No item is enabled by the defaults; whoever fills the record must switch items on.
    for (bool flag : p.enabled) EXPECT_FALSE(flag);
    if (r.type == ParamType::kNumeric) {
      EXPECT_EQ(p.value, r.default_value);
    } else {
      EXPECT_EQ(p.index, r.default_index);
      // A list keeps its choice in index alone, so value stays 0 even for NoCut and Media, whose
      // default index is not 0.
      EXPECT_EQ(p.value, 0);
    }
  }
}

TEST(OptionTableTest, LabelsAndInnerValues) {
  RcInfo info;
  InitRcInfo(&info);
  const Param& media = info.param_list[kParamMedia];
  const char* labels[] = {"3.5 mm",   "6 mm",     "9 mm",     "12 mm",       "18 mm",  "24 mm",
                          "36 mm",    "HS 6 mm",  "HS 9 mm",  "HS 12 mm",    "HS 18 mm", "HS 24 mm",
                          "FL 21x45 mm", "AV1789", "AV1957", "AV2067"};
  // Position and inner value part after position 10: position 11 holds 12, and position 12 holds
  // 24. Code that used the position as the inner value would pass for the first eleven items only.
  const uint16_t inner[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 24, 25, 26, 27};
  for (int k = 0; k < 16; ++k) {
    EXPECT_STREQ(media.labels[k], labels[k]);
    EXPECT_EQ(media.inner_values[k], inner[k]);
  }
  // Everywhere else labels are the item names and inner values the positions.
  const Param& halftone = info.param_list[kParamHalftone];
  for (int k = 0; k < 3; ++k) {
    EXPECT_STREQ(halftone.labels[k], halftone.items[k]);
    EXPECT_EQ(halftone.inner_values[k], k);
  }
}

TEST(OptionTableTest, ParamTypeOutsideTheTableIsNone) {
  RcInfo info;
  InitRcInfo(&info);
  // The cases sit on both sides of each limit: 12 is the last valid index and 13 the first
  // outside.
  const std::pair<int, ParamType> cases[] = {{-1, ParamType::kNone},
                                             {13, ParamType::kNone},
                                             {12, ParamType::kList},
                                             {11, ParamType::kNumeric},
                                             {0, ParamType::kList}};
  for (auto [index, type] : cases) EXPECT_EQ(GetParamType(index, &info), type) << index;
  // Index 5 is still within the built-in table, but a record holding five parameters ends at index
  // 4, so the answer must follow the record's own count.
  info.param_count = 5;
  EXPECT_EQ(GetParamType(5, &info), ParamType::kNone);
}

TEST(OptionTableTest, FindParamByOptionMatchesWholeSwitchesOnly) {
  RcInfo info;
  InitRcInfo(&info);
  // "-mirro" is the complete switch, so the longer "-mirror" must not match it, and "-Media" shows
  // that case counts.
  const std::pair<const char*, int> cases[] = {
      {"-mirro", kParamMirror}, {"-mirror", -1}, {"-cut", kParamAutoTypeCut},
      {"-media", kParamMedia},  {"-Media", -1},  {"-copy", kParamCopies},
      {"-rcfile", -1},          {"", -1},
  };
  for (auto [option, index] : cases) EXPECT_EQ(FindParamByOption(option, &info), index) << option;
}

TEST(OptionTableTest, InnerValueOfSelectedItem) {
  RcInfo info;
  InitRcInfo(&info);
  EXPECT_EQ(GetPjpInnerValue(kParamNoCut, &info), 1);
  info.param_list[kParamResolution].index = 2;
  // The result is the item's position, 2, and not the number in its name, "720".
  EXPECT_EQ(GetPjpInnerValue(kParamResolution, &info), 2);
  // Position 11 is the first where the two numbers differ, so this would catch an accessor that
  // returned the index itself.
  info.param_list[kParamMedia].index = 11;
  EXPECT_EQ(GetPjpInnerValue(kParamMedia, &info), 12);
}

TEST(OptionTableDeathTest, InnerValueWithoutSelectionStops) {
  RcInfo info;
  InitRcInfo(&info);
  info.param_list[kParamChain].index = -1;
  // The death test runs the call in a child process and looks for this pattern in its error
  // output. The text comes from the asserted condition itself, so rewording that condition in
  // GetPjpInnerValue means changing it here too.
  EXPECT_DEATH(GetPjpInnerValue(kParamChain, &info), "param->index >= 0");
}

}  // namespace
}  // namespace tzstore
