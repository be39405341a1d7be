// IPP settings become the settings labelfilter derives from the same values
// in its rc file.
#include "printerapp/job_options.h"

#include <gtest/gtest.h>

namespace printerapp {
namespace {

using labelimaging::HalftoneMethod;

// An empty VendorValues stands for a job that sets no vendor attribute, so these expectations pin
// the defaults themselves.
TEST(JobOptions, DefaultsAreTheRcFilesDefaults) {
  const JobOptions o = MakeJobOptions({}, Cutting::kNoCut, 1, true);
  EXPECT_EQ(o.halftone, HalftoneMethod::kErrorDiffusion);
  EXPECT_EQ(o.brightness, 0);
  EXPECT_EQ(o.contrast, 0);
  EXPECT_EQ(o.sheet.margin_dots, labelimaging::MarginDots(0));
  EXPECT_FALSE(o.sheet.mirror);
  EXPECT_FALSE(o.trim_tape);
  EXPECT_EQ(o.sheet.cutting, Cutting::kNoCut);
  EXPECT_EQ(o.max_labels, 10000);
}

// The limit has a floor of 1: "25" passes through unchanged, while "0" is raised to 1 and so does
// not mean unlimited.
TEST(JobOptions, TheLabelLimitIsThePrintersSetting) {
  using Named = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(MakeJobOptions(VendorValues(Named{{"label-limit", "25"}}), Cutting::kNoCut, 1, true).max_labels, 25);
  EXPECT_EQ(MakeJobOptions(VendorValues(Named{{"label-limit", "0"}}), Cutting::kNoCut, 1, true).max_labels, 1);
}

// Each row names only the attributes it is about, so its other columns also show that the rest
// keep their defaults.
TEST(JobOptions, VendorAttributes) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> vendor;
    HalftoneMethod halftone;
    int brightness, contrast, margin_mm;
    bool mirror, trim;
  };
  // Bad input never fails a row: an unknown halftone keyword falls back to error diffusion, -99
  // and 99 are held to -50 and 50, and a margin of "x" counts as 0.
  const std::vector<Case> cases = {
      {{{"halftone-method", "threshold"}}, HalftoneMethod::kThreshold, 0, 0, 0, false, false},
      {{{"halftone-method", "ordered-dither"}}, HalftoneMethod::kOrderedDither, 0, 0, 0, false, false},
      {{{"halftone-method", "nonsense"}}, HalftoneMethod::kErrorDiffusion, 0, 0, 0, false, false},
      // Brightness as the attribute gives it: the tone curve negates it.
      {{{"label-brightness", "20"}, {"label-contrast", "-15"}}, HalftoneMethod::kErrorDiffusion, 20, -15, 0, false,
       false},
      {{{"label-brightness", "-99"}, {"label-contrast", "99"}}, HalftoneMethod::kErrorDiffusion, -50, 50, 0, false,
       false},
      {{{"label-margin", "12"}, {"mirror-image", "true"}, {"trim-tape", "true"}}, HalftoneMethod::kErrorDiffusion, 0,
       0, 12, true, true},
      {{{"label-margin", "x"}, {"mirror-image", "false"}}, HalftoneMethod::kErrorDiffusion, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    const JobOptions o = MakeJobOptions(VendorValues(c.vendor), Cutting::kNoCut, 1, true);
    EXPECT_EQ(o.halftone, c.halftone);
    EXPECT_EQ(o.brightness, c.brightness);
    EXPECT_EQ(o.contrast, c.contrast);
    // Both sides go through MarginDots, so this checks that the millimetres arrive, 12 in the
    // margin row, and not the conversion to dots.
    EXPECT_EQ(o.sheet.margin_dots, labelimaging::MarginDots(c.margin_mm));
    EXPECT_EQ(o.sheet.mirror, c.mirror);
    EXPECT_EQ(o.trim_tape, c.trim);
  }
}

// The cutting is passed to MakeJobOptions apart from the vendor values, so the keyword mapping and
// the hand-over are checked separately.
TEST(JobOptions, CuttingAndCopies) {
  EXPECT_EQ(CuttingOfLabelMode("cutter"), Cutting::kAutoCut);
  EXPECT_EQ(CuttingOfLabelMode("cutter-delayed"), Cutting::kChain);
  EXPECT_EQ(CuttingOfLabelMode("tear-off"), Cutting::kNoCut);
  // Zero copies are asked for here, and the expectation below is one.
  const JobOptions cut = MakeJobOptions({}, Cutting::kAutoCut, 0, false);
  EXPECT_EQ(cut.sheet.cutting, Cutting::kAutoCut);
  EXPECT_EQ(cut.copies, 1);
  EXPECT_FALSE(cut.collate);
  const JobOptions chain = MakeJobOptions({}, Cutting::kChain, 4, true);
  EXPECT_EQ(chain.sheet.cutting, Cutting::kChain);
  EXPECT_EQ(chain.copies, 4);
}

}  // namespace
}  // namespace printerapp
