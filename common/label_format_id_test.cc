// Label format identifiers: the example format, the hex pairs the readers
// take the name length from, and the tape named inside an identifier.
#include "common/label_format_id.h"

#include <gtest/gtest.h>

namespace labelformatid {
namespace {

TEST(LabelFormatId, FormsTheExampleAndTheShortForm) {
  EXPECT_EQ(Form("_tzS12mm__", 4, 10, 50, 10, 0x5F3C), "TzL_tzS12mm__040A032A5F3C");
  EXPECT_EQ(Form("", 4, 29, 70, 0x1A, 0x15F3C), "TzL041D046A5F3C");
  EXPECT_EQ(Form("_tzS12mm__", 32, 10, 4096 + 50, 0, 0).substr(13, 7), "200A032");
  EXPECT_EQ(Form("_tzS12mm__", 4, 10, 50, 0, 0).size(), kLength);
  EXPECT_EQ(Form("", 4, 10, 50, 0, 0).size(), kShortLength);
}

TEST(LabelFormatId, ReadsHexPairsAndTapes) {
  const std::string id = "TzL_tzS12mm__040A032A5F3C";
  EXPECT_EQ(HexPairAt(id, kNameLengthOffset), 4);
  EXPECT_EQ(HexPairAt("TzL1f", kShortNameLengthOffset), 31);
  EXPECT_EQ(HexPairAt("TzL_tzS12mm__0G", kNameLengthOffset), -1);
  EXPECT_EQ(HexPairAt("TzL_tzS12mm__0", kNameLengthOffset), -1);
  EXPECT_EQ(TapeItemOf(id), "tzS12mm");
  EXPECT_EQ(TapeItemOf("TzL_tzS3.5mm_040A032A5F3C"), "tzS3.5mm");
  EXPECT_EQ(TapeItemOf("TzL041D046A5F3C"), "");
  EXPECT_EQ(TapeItemOf("tzS12mm"), "");
  EXPECT_EQ(TapeItemOf("TzL_tz"), "");
}

}  // namespace
}  // namespace labelformatid
