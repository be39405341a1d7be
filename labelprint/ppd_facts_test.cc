// A queue's kind, default size and pass-through formats read from the PPD
// text: this driver set's generated PPD and CUPS's IPP Everywhere lines.
#include "labelprint/ppd_facts.h"

#include <gtest/gtest.h>

#include "imaging/model_table.h"
#include "tests/testutil.h"

namespace labelprint {
namespace {

TEST(PpdFacts, OurPpdIsOursWithItsDefaultSize) {
  const PpdFacts facts = ReadPpdFacts(testutil::ReadFile(std::string(LABEL_MODEL_DATA_DIR) + "/ppd/lw4100dx.ppd"));
  EXPECT_TRUE(facts.ours);
  EXPECT_EQ(facts.default_page_size, labelimaging::kDefaultMedia);
  EXPECT_EQ(facts.default_media_type, "Tape");
  // Its filter makes the printer's stream; nothing goes through as it is.
  EXPECT_TRUE(facts.passed_on.empty());
}

TEST(PpdFacts, DriverlessLines) {
  const PpdFacts facts = ReadPpdFacts(
      "*PPD-Adobe: \"4.3\"\r\n"
      "*cupsFilter2: \"image/png image/png 0 -\"\n"
      "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 10 -\"\n"
      "*cupsFilter2: \"image/urf image/urf 100 -\"\n"
      "*cupsFilter2: \"application/vnd.cups-raster image/pwg-raster 100 rastertopwg\"\n"
      "*DefaultPageSize: 18x50mm\r\n"
      "*DefaultMediaType: HeatShrinkTube\n");
  EXPECT_FALSE(facts.ours);
  EXPECT_EQ(facts.default_page_size, "18x50mm");
  EXPECT_EQ(facts.default_media_type, "HeatShrinkTube");
  EXPECT_TRUE(facts.PassesOn("image/urf"));
  EXPECT_TRUE(facts.PassesOn("image/png"));
  EXPECT_FALSE(facts.PassesOn("image/pwg-raster"));
  EXPECT_FALSE(facts.PassesOn("application/vnd.cups-pdf"));
}

}  // namespace
}  // namespace labelprint
