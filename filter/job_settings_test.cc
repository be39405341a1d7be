// Tests of the job record built from the rc file and the paper information.
#include "filter/job_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "common/report.h"
#include "tests/testutil.h"

namespace labelfilter {
namespace {

class JobSettingsTest : public ::testing::Test {
 protected:
  // Loads an rc file with the given setting lines and a paper information
  // file; gives the result of LoadJobSettings.
  int Load(const std::string& settings, const std::string& paperinf = "tzS12mm:\t70\t353\n") {
    testutil::WriteFile(dir_ / "rc", "[lw]\n" + settings);
    testutil::WriteFile(dir_ / "pi", paperinf);
    args_.rcPath = dir_ / "rc";
    args_.paperinfPath = dir_ / "pi";
    ctx_ = PrintContext();
    return LoadJobSettings(&args_, &ctx_, &rc_);
  }

  testutil::TempDir dir_;
  JobArgs args_;
  PrintContext ctx_;
  tzstore::RcInfo rc_{};
};

TEST_F(JobSettingsTest, DefaultsOnTwelveMillimetreTape) {
  ASSERT_EQ(Load("Media=tzS12mm\n"), 0);
  EXPECT_EQ(ctx_.nWidth, 70);
  EXPECT_EQ(ctx_.nHeight, 353);
  EXPECT_EQ(ctx_.pMedia, &MediaTable[3]);
  EXPECT_EQ(ctx_.nBandCount, 1);
  EXPECT_EQ(ctx_.nLastBandLines, 353);
  EXPECT_EQ(ctx_.nLineCount, 353);
  EXPECT_EQ(ctx_.nRowStride, 70);
  EXPECT_EQ(ctx_.nToneLength, 70);
  EXPECT_EQ(ctx_.nNoChain, 1);
  EXPECT_EQ(ctx_.nNoCut, 1);
  EXPECT_EQ(ctx_.nResolution, 1);
  EXPECT_EQ(ctx_.nHalftone, HALFTONE_ERROR_DIFFUSION);
  EXPECT_EQ(ctx_.nMarginDots, 14);
  EXPECT_EQ(args_.nCopies, 1);
  EXPECT_EQ(args_.nCollate, 0);
}

TEST_F(JobSettingsTest, SettingsTable) {
  struct Case {
    const char* settings;
    int brightness, contrast, halftone, nochain, resolution, margin;
  };
  const Case cases[] = {
      {"Brightness=30\nContrast=-80\n", -30, -50, 3, 1, 1, 14},
      {"Brightness=-80\nContrast=70\nHalftone=Binary\n", 50, 50, 4, 1, 1, 14},
      {"Brightness=80\nHalftone=Dither\nChain=ON\n", -50, 0, 2, 0, 1, 14},
      {"Halftone=ErrorDiffusion\nResolution=360\nMargin=1\n", 0, 0, 3, 1, 2, 14},
      {"Resolution=720\nMargin=2\n", 0, 0, 3, 1, 3, 14},
      {"Margin=3\n", 0, 0, 3, 1, 1, 21},
      {"Margin=254\n", 0, 0, 3, 1, 1, 1800},
      {"Margin=300\n", 0, 0, 3, 1, 1, 1800},
      {"Margin=-5\n", 0, 0, 3, 1, 1, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    ASSERT_EQ(Load(std::string("Media=tzS12mm\n") + c.settings), 0);
    EXPECT_EQ(ctx_.nBrightness, c.brightness);
    EXPECT_EQ(ctx_.nContrast, c.contrast);
    EXPECT_EQ(ctx_.nHalftone, c.halftone);
    EXPECT_EQ(ctx_.nNoChain, c.nochain);
    EXPECT_EQ(ctx_.nResolution, c.resolution);
    EXPECT_EQ(ctx_.nMarginDots, c.margin);
  }
}

TEST_F(JobSettingsTest, ToneTablesFollowTheSettings) {
  ASSERT_EQ(Load("Media=tzS12mm\nBrightness=50\nContrast=50\n"), 0);
  EXPECT_EQ(ctx_.tone.byBrightness[100], 1);   // parameter -50
  EXPECT_EQ(ctx_.tone.byContrast[200], 236);  // parameter 50
}

TEST_F(JobSettingsTest, CopiesCollateAndSwitches) {
  ASSERT_EQ(Load("Media=tzS12mm\nCopies=3\nCollate=ON\nNoCut=OFF\nTrimTape=ON\nAutoTypeCut=ON\nMirror=ON\n"), 0);
  EXPECT_EQ(args_.nCopies, 3);
  EXPECT_EQ(args_.nCollate, 1);
  EXPECT_EQ(ctx_.nNoCut, 0);
  EXPECT_EQ(ctx_.nTrimTape, 1);
  EXPECT_EQ(ctx_.nAutoCut, 1);
  EXPECT_EQ(ctx_.nMirror, 1);
}

TEST_F(JobSettingsTest, BandGeometry) {
  struct Case {
    int height, bands, last, lines;
  };
  const Case cases[] = {{1024, 2, 512, 1024}, {1000, 2, 488, 1000}, {512, 1, 512, 512},
                        {300, 1, 300, 300},   {0, 0, 512, 0},       {-3, 1, -3, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(Load("Media=tzS12mm\n", "tzS12mm:\t70\t" + std::to_string(c.height) + "\n"), 0);
    EXPECT_EQ(ctx_.nBandCount, c.bands) << c.height;
    EXPECT_EQ(ctx_.nLastBandLines, c.last) << c.height;
    EXPECT_EQ(ctx_.nLineCount, c.lines) << c.height;
  }
}

TEST_F(JobSettingsTest, KeyMustEndAtTheColon) {
  ASSERT_EQ(Load("Media=tzS12mm\n", "tzS12mmX:\t1\t1\ntzS12mm :\t2\t2\ntzS12mm:\t70\t9\ntzS12mm:\t5\t5\n"), 0);
  EXPECT_EQ(ctx_.nWidth, 70);
  EXPECT_EQ(ctx_.nHeight, 9);
}

TEST_F(JobSettingsTest, WidthPicksTheRowOfUnlistedMedia) {
  ASSERT_EQ(Load("Media=tzS36mm\n", "tzS36mm:\t200\t50\n"), 0);
  EXPECT_STREQ(ctx_.pMedia->szName, "tzHS6mm");
  ASSERT_EQ(Load("Media=tzS36mm\n", "tzS36mm:\t100\t50\n"), 0);
  EXPECT_STREQ(ctx_.pMedia->szName, "tzS18mm");
}

TEST_F(JobSettingsTest, CustomLabelFormatFoundThroughItsNameLength) {
  // The identifier says the name has 0x0A characters.
  const std::string id = "TzL_tzS12mm__0A0A06412345";
  ASSERT_EQ(id.size(), 25u);
  ASSERT_EQ(Load("Media=" + id + "\n",
                 id + "/My label1:\t1\t1\n" +  // a name one character short
                     id + "/My label 1:\t66\t400\n"),
            0);
  EXPECT_EQ(ctx_.nWidth, 66);
  EXPECT_EQ(ctx_.nHeight, 400);
  EXPECT_STREQ(ctx_.pMedia->szName, "tzS12mm");
}

TEST_F(JobSettingsTest, PaperInfoErrors) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Load("Media=tzS12mm\n", "tzS12mm:\t70 353\n"), tzstore::ERR_PAPERINF_FORMAT);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: tzS12mm :invalid format found in paperinf !!\n");

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Load("Media=tzS12mm\n", "tzS9mm:\t50\t100\n"), tzstore::ERR_PAPER_INFO_NOT_FOUND);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: tzS12mm: paper info not found in paperinf !!\n");

  testutil::WriteFile(dir_ / "rc", "[lw]\nMedia=tzS12mm\n");
  args_.rcPath = dir_ / "rc";
  args_.paperinfPath = dir_ / "missing";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadJobSettings(&args_, &ctx_, &rc_), tzstore::ERR_CANNOT_OPEN_FILE);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: " + (dir_ / "missing") + " :cannot open file !!\n");
}

TEST_F(JobSettingsTest, CustomNameWithoutLengthDigitsIsNotFound) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Load("Media=TzLshort\n", "TzLshort:\t10\t10\n"), tzstore::ERR_PAPER_INFO_NOT_FOUND);
  ::testing::internal::GetCapturedStderr();
}

TEST_F(JobSettingsTest, RcFileErrorsKeepTheirCodes) {
  testutil::WriteFile(dir_ / "rc", "Media=tzS12mm\n");
  testutil::WriteFile(dir_ / "pi", "tzS12mm:\t70\t353\n");
  args_.rcPath = dir_ / "rc";
  args_.paperinfPath = dir_ / "pi";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadJobSettings(&args_, &ctx_, &rc_), tzstore::ERR_INVALID_PRINTER_NAME);
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace labelfilter
