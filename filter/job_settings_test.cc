// Tests of the job record built from the rc file and the paper information.
#include "filter/job_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "common/report.h"
#include "tests/testutil.h"

namespace labelfilter {
namespace {

// Runs LoadJobSettings on small rc and paper information files written to a temporary directory
// and checks the settings that come out. Load writes both files, clears the settings and loads, so
// one test can load many times without values carrying over. Tests that need a missing file or an
// rc file without its section line write the files themselves and call LoadJobSettings directly.
// The halftone codes are checked without files.
class JobSettingsTest : public ::testing::Test {
 protected:
  // Loads an rc file with the given setting lines and a paper information
  // file; gives the result of LoadJobSettings.
  tzstore::StoreError Load(const std::string& settings, const std::string& paperinf = "tzS12mm:\t70\t353\n") {
    testutil::WriteFile(dir_ / "rc", "[lw]\n" + settings);
    testutil::WriteFile(dir_ / "pi", paperinf);
    args_.rc_path = dir_ / "rc";
    args_.paperinf_path = dir_ / "pi";
    // A load that fails early leaves most fields untouched; without the reset they would still
    // show the previous load's values.
    settings_ = JobSettings();
    return LoadJobSettings(args_, &settings_, &rc_);
  }

  testutil::TempDir dir_;
  JobArgs args_;
  JobSettings settings_;
  // LoadJobSettings fills this with the built-in defaults before it reads the rc file, so it needs
  // no reset between loads.
  tzstore::RcInfo rc_{};
};

TEST_F(JobSettingsTest, DefaultsOnTwelveMillimetreTape) {
  // Only the media is named, so every expected value not taken from the paper information is a
  // built-in default.
  ASSERT_EQ(Load("Media=tzS12mm\n"), tzstore::StoreError::kNone);
  EXPECT_EQ(settings_.page.width, 70);
  EXPECT_EQ(settings_.page.height, 353);
  EXPECT_EQ(settings_.sheet.tape, labelimaging::FindTape("tzS12mm"));
  EXPECT_EQ(settings_.sheet.cutting, labelimaging::Cutting::kNoCut);
  EXPECT_FALSE(settings_.sheet.high_resolution);
  EXPECT_EQ(settings_.halftone, labelimaging::HalftoneMethod::kErrorDiffusion);
  EXPECT_EQ(settings_.sheet.margin_dots, 14);
  EXPECT_EQ(settings_.copies, 1);
  EXPECT_FALSE(settings_.collate);
}

TEST_F(JobSettingsTest, SettingsTable) {
  struct Case {
    const char* settings;
    int brightness, contrast;
    labelimaging::HalftoneMethod halftone;
    bool chain, high_resolution;
    int margin;
  };
  constexpr auto kDiffusion = labelimaging::HalftoneMethod::kErrorDiffusion;
  // Brightness passes through as given, while contrast is clamped to -50..50. Margins are
  // millimetres turned into dots at 180 dpi, also in high resolution: 3 mm is 3 / 25.4 * 180 =
  // 21.26, so 21, and 2 mm is 14.17, so 14. Smaller and negative margins also give 14; 254 mm is
  // exactly 1800, which 300 mm does not exceed.
  const Case cases[] = {
      {"Brightness=30\nContrast=-80\n", 30, -50, kDiffusion, false, false, 14},
      {"Brightness=-80\nContrast=70\nHalftone=Binary\n", -80, 50, labelimaging::HalftoneMethod::kThreshold, false, false, 14},
      {"Brightness=80\nHalftone=Dither\nChain=ON\n", 80, 0, labelimaging::HalftoneMethod::kOrderedDither, true, false, 14},
      {"Halftone=ErrorDiffusion\nResolution=360\nMargin=1\n", 0, 0, kDiffusion, false, true, 14},
      {"Resolution=720\nMargin=2\n", 0, 0, kDiffusion, false, true, 14},
      {"Margin=3\n", 0, 0, kDiffusion, false, false, 21},
      {"Margin=254\n", 0, 0, kDiffusion, false, false, 1800},
      {"Margin=300\n", 0, 0, kDiffusion, false, false, 1800},
      {"Margin=-5\n", 0, 0, kDiffusion, false, false, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    ASSERT_EQ(Load(std::string("Media=tzS12mm\n") + c.settings), tzstore::StoreError::kNone);
    EXPECT_EQ(settings_.brightness, c.brightness);
    EXPECT_EQ(settings_.contrast, c.contrast);
    EXPECT_EQ(settings_.halftone, c.halftone);
    EXPECT_EQ(labelimaging::Chains(settings_.sheet.cutting), c.chain);
    EXPECT_EQ(settings_.sheet.high_resolution, c.high_resolution);
    EXPECT_EQ(settings_.sheet.margin_dots, c.margin);
  }
}

// The rc file's halftone codes: an unknown one diffuses, as it always did.
TEST(HalftoneMethodOfCodeTest, CodesAndUnknownCodes) {
  EXPECT_EQ(HalftoneMethodOfCode(0), labelimaging::HalftoneMethod::kErrorDiffusion);
  // These codes differ from the HALFTONE_ values of the row functions, where binary is 4.
  EXPECT_EQ(HalftoneMethodOfCode(1), labelimaging::HalftoneMethod::kThreshold);
  EXPECT_EQ(HalftoneMethodOfCode(2), labelimaging::HalftoneMethod::kOrderedDither);
  EXPECT_EQ(HalftoneMethodOfCode(3), labelimaging::HalftoneMethod::kErrorDiffusion);
  EXPECT_EQ(HalftoneMethodOfCode(65535), labelimaging::HalftoneMethod::kErrorDiffusion);
}

TEST_F(JobSettingsTest, CopiesCollateAndSwitches) {
  // NoCut has to be switched off here because it is on by default, as the defaults test shows;
  // otherwise the result could not be plain kAutoCut.
  ASSERT_EQ(Load("Media=tzS12mm\nCopies=3\nCollate=ON\nNoCut=OFF\nTrimTape=ON\nAutoTypeCut=ON\nMirror=ON\n"),
            tzstore::StoreError::kNone);
  EXPECT_EQ(settings_.copies, 3);
  EXPECT_TRUE(settings_.collate);
  EXPECT_EQ(settings_.sheet.cutting, labelimaging::Cutting::kAutoCut);
  EXPECT_TRUE(settings_.trim_tape);
  EXPECT_TRUE(settings_.sheet.mirror);
}

// The rc file sets the three cutting switches one by one: every
// combination reaches the printer as set.
TEST_F(JobSettingsTest, CuttingSwitchesInEveryCombination) {
  // Bit 0 is auto cut, bit 1 no cut, bit 2 chain: bits = 5 writes AutoTypeCut=ON, NoCut=OFF,
  // Chain=ON. The three are read back one by one, so a switch that suppressed another would show.
  for (int bits = 0; bits < 8; ++bits) {
    const bool auto_cut = (bits & 1) != 0, no_cut = (bits & 2) != 0, chain = (bits & 4) != 0;
    const std::string rc = std::string("Media=tzS12mm\nAutoTypeCut=") + (auto_cut ? "ON" : "OFF") +
                           "\nNoCut=" + (no_cut ? "ON" : "OFF") + "\nChain=" + (chain ? "ON" : "OFF") + "\n";
    SCOPED_TRACE(rc);
    ASSERT_EQ(Load(rc), tzstore::StoreError::kNone);
    EXPECT_EQ(labelimaging::AutoCuts(settings_.sheet.cutting), auto_cut);
    EXPECT_EQ(labelimaging::NoCuts(settings_.sheet.cutting), no_cut);
    EXPECT_EQ(labelimaging::Chains(settings_.sheet.cutting), chain);
  }
}

TEST_F(JobSettingsTest, PageSizesAreSixteenBitValues) {
  struct Case {
    const char* size;
    int width, height, lines;
  };
  // Sizes wrap at 65536: 40000 becomes 40000 - 65536 = -25536, and 65576 becomes 40. A negative
  // height is kept in the page but counts as 0 lines.
  const Case cases[] = {{"70\t1024", 70, 1024, 1024}, {"70\t0", 70, 0, 0}, {"70\t-3", 70, -3, 0},
                        {"40000\t5", -25536, 5, 5},  {"70\t65576", 70, 40, 40}};
  for (const Case& c : cases) {
    ASSERT_EQ(Load("Media=tzS12mm\n", std::string("tzS12mm:\t") + c.size + "\n"), tzstore::StoreError::kNone);
    EXPECT_EQ(settings_.page.width, c.width) << c.size;
    EXPECT_EQ(settings_.page.height, c.height) << c.size;
    EXPECT_EQ(settings_.page.LineCount(), c.lines) << c.size;
  }
}

TEST_F(JobSettingsTest, KeyMustEndAtTheColon) {
  // All four lines begin with the seven characters of the key, but the first two have an X and a
  // space at offset 7 instead of the colon. The third matches and ends the search, so the
  // duplicate after it has no effect.
  ASSERT_EQ(Load("Media=tzS12mm\n", "tzS12mmX:\t1\t1\ntzS12mm :\t2\t2\ntzS12mm:\t70\t9\ntzS12mm:\t5\t5\n"),
            tzstore::StoreError::kNone);
  EXPECT_EQ(settings_.page.width, 70);
  EXPECT_EQ(settings_.page.height, 9);
}

TEST_F(JobSettingsTest, WidthPicksTheRowOfUnlistedMedia) {
  // Both loads use the same media name and differ in the paper's width, 200 against 100, so the
  // different tapes can only come from the width.
  ASSERT_EQ(Load("Media=tzS36mm\n", "tzS36mm:\t200\t50\n"), tzstore::StoreError::kNone);
  EXPECT_STREQ(settings_.sheet.tape->name, "tzHS6mm");
  ASSERT_EQ(Load("Media=tzS36mm\n", "tzS36mm:\t100\t50\n"), tzstore::StoreError::kNone);
  EXPECT_STREQ(settings_.sheet.tape->name, "tzS18mm");
}

TEST_F(JobSettingsTest, CustomLabelFormatFoundThroughItsNameLength) {
  // The identifier says the name has 0x0A characters.
  const std::string id = "TzL_tzS12mm__0A0A06412345";
  ASSERT_EQ(id.size(), 25u);
  // The colon is expected at 25 + 1 + 0 * 16 + 10 = 36. Both lines start with the identifier, but
  // the first has its colon at 35 and a tab at 36, so it is passed over. The tape is looked up by
  // the identifier, not by the label's name.
  ASSERT_EQ(Load("Media=" + id + "\n",
                 id + "/My label1:\t1\t1\n" +  // a name one character short
                     id + "/My label 1:\t66\t400\n"),
            tzstore::StoreError::kNone);
  EXPECT_EQ(settings_.page.width, 66);
  EXPECT_EQ(settings_.page.height, 400);
  EXPECT_STREQ(settings_.sheet.tape->name, "tzS12mm");
}

TEST_F(JobSettingsTest, PaperInfoErrors) {
  ::testing::internal::CaptureStderr();
  // A space stands where the second tab belongs. The key matches, so the lookup stops with a
  // format error instead of trying further lines.
  EXPECT_EQ(Load("Media=tzS12mm\n", "tzS12mm:\t70 353\n"), tzstore::StoreError::kPaperInfFormat);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: tzS12mm :invalid format found in paperinf !!\n");

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Load("Media=tzS12mm\n", "tzS9mm:\t50\t100\n"), tzstore::StoreError::kPaperInfoNotFound);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: tzS12mm: paper info not found in paperinf !!\n");

  // Load would create the paper information file, so this case is set up by hand. The rc file must
  // be valid, because it is loaded first and its error would hide the one wanted here.
  testutil::WriteFile(dir_ / "rc", "[lw]\nMedia=tzS12mm\n");
  args_.rc_path = dir_ / "rc";
  args_.paperinf_path = dir_ / "missing";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadJobSettings(args_, &settings_, &rc_), tzstore::StoreError::kCannotOpenFile);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: " + (dir_ / "missing") + " :cannot open file !!\n");
}

TEST_F(JobSettingsTest, CustomNameWithoutLengthDigitsIsNotFound) {
  ::testing::internal::CaptureStderr();
  // The line would match as ordinary media, with the colon right after the key. A custom
  // identifier needs at least 15 characters to hold its length digits; this one has 8, so the line
  // is skipped.
  EXPECT_EQ(Load("Media=TzLshort\n", "TzLshort:\t10\t10\n"), tzstore::StoreError::kPaperInfoNotFound);
  ::testing::internal::GetCapturedStderr();
}

TEST_F(JobSettingsTest, RcFileErrorsKeepTheirCodes) {
  // The section line is left out on purpose. The paper information is valid, so the error can only
  // come from the rc file, and it is returned before any paper lookup.
  testutil::WriteFile(dir_ / "rc", "Media=tzS12mm\n");
  testutil::WriteFile(dir_ / "pi", "tzS12mm:\t70\t353\n");
  args_.rc_path = dir_ / "rc";
  args_.paperinf_path = dir_ / "pi";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadJobSettings(args_, &settings_, &rc_), tzstore::StoreError::kInvalidPrinterName);
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace labelfilter
