// Tests of reading a label printer's PPD.
#include "cupsfilter/ppd_info.h"

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace cupsfilter {
namespace {

// Parses one small PPD text and checks what the lookup functions find in it. Besides ordinary
// entries, the text holds some that must not count: a commented model code, an area with two
// numbers instead of four, a Halftone line inside a quoted value that spans three lines, and one
// after its group's CloseUI. Each test parses the text afresh, the last one by way of a file.
constexpr char kPpd[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*% *LabelModelCode: \"commented\"\n"
    "*LabelModelCode: \"lwv300\"\n"
    "*OpenUI *PageSize/Media Size: PickOne\n"
    "*DefaultPageSize: tzS12mm\n"
    "*PageSize tzS9mm/9 mm: \"<</PageSize[28.00 141.52]>>setpagedevice\"\n"
    "*PageSize tzS12mm/12 mm: \"<</PageSize[36.00 141.52]>>setpagedevice\"\n"
    "*PageSize TzL_tzS12mm__0405032A5F3C/Test Label 1:\t\"          \"\n"
    "*CloseUI: *PageSize\n"
    "*ImageableArea TzL0A1D046A1B2C/New Label Format:\t\"0.00 0.00 82.00 198.12\"\n"
    "*ImageableArea tzS12mm/12 mm: \"0.00 0.00 28.00 141.52\"\n"
    "*ImageableArea broken/x: \"1 2\"\n"
    "*OpenUI *Halftone/Halftone: PickOne\n"
    "*DefaultHalftone: Dither\n"
    "*Halftone ErrorDiffusion/Error Diffusion: \"\"\n"
    "*Halftone Binary/Binary: \"\n"
    "*Halftone Fake/inside a value: \"\"\n"
    "\"\n"
    "*Halftone Dither/Dither: \"\"\n"
    "*CloseUI: *Halftone\n"
    "*Halftone Outside/not in the group: \"\"\n"
    "*OpenUI *Brightness: PickOne\n"
    "*Brightness -50/-50: \"\"\n"
    "*Brightness 0/0: \"\"\n"
    "*CloseUI: *Brightness\n";

// Joins the choices in PPD order and adds the default, so one string comparison covers content,
// order and default. A missing option gives a text that no real option can produce.
std::string Choices(const PpdOption* option) {
  std::string text;
  if (option == nullptr) return "<none>";
  for (const std::string& c : option->choices) text += c + ",";
  return text + " default " + option->default_choice;
}

TEST(ParsePpd, ModelOptionsAndDefaults) {
  const PpdInfo info = ParsePpd(kPpd);
  EXPECT_EQ(info.model_code, "lwv300");
  EXPECT_EQ(Choices(FindPpdOption(info, "PageSize")), "tzS9mm,tzS12mm,TzL_tzS12mm__0405032A5F3C, default tzS12mm");
  // The lower-case keyword checks that options are found without regard to case. Fake and Outside
  // must not show up among the choices.
  EXPECT_EQ(Choices(FindPpdOption(info, "halftone")), "ErrorDiffusion,Binary,Dither, default Dither");
  // Brightness has no Default line, so nothing follows "default ".
  EXPECT_EQ(Choices(FindPpdOption(info, "Brightness")), "-50,0, default ");
  EXPECT_EQ(FindPpdOption(info, "Mirror"), nullptr);
}

TEST(ParsePpd, ImageableAreas) {
  const PpdInfo info = ParsePpd(kPpd);
  const PpdArea* area = FindPpdArea(info, "TzL0A1D046A1B2C");
  ASSERT_NE(area, nullptr);
  EXPECT_DOUBLE_EQ(area->right, 82.0);
  EXPECT_DOUBLE_EQ(area->top, 198.12);
  EXPECT_NE(FindPpdArea(info, "tzS12mm"), nullptr);
  EXPECT_EQ(FindPpdArea(info, "broken"), nullptr);
  // Page sizes are matched exactly, unlike option keywords and choices, so a different case finds
  // nothing.
  EXPECT_EQ(FindPpdArea(info, "tzs12mm"), nullptr);
}

TEST(FindPpdChoice, GivesThePpdSpelling) {
  const PpdInfo info = ParsePpd(kPpd);
  const PpdOption* halftone = FindPpdOption(info, "Halftone");
  ASSERT_NE(halftone, nullptr);
  ASSERT_NE(FindPpdChoice(*halftone, "binary"), nullptr);
  EXPECT_EQ(*FindPpdChoice(*halftone, "binary"), "Binary");
  EXPECT_EQ(FindPpdChoice(*halftone, "Fake"), nullptr);
  EXPECT_EQ(FindPpdChoice(*halftone, "Outside"), nullptr);
}

TEST(ReadPpdFile, ReadsAndFails) {
  testutil::TempDir dir;
  testutil::WriteFile(dir / "q.ppd", kPpd);
  PpdInfo info;
  ASSERT_TRUE(ReadPpdFile(dir / "q.ppd", &info));
  EXPECT_EQ(info.model_code, "lwv300");
  // Only the result counts here, since info still holds the first file's data from before the
  // call.
  EXPECT_FALSE(ReadPpdFile(dir / "missing.ppd", &info));
}

}  // namespace
}  // namespace cupsfilter
