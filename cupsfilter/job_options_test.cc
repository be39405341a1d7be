// Tests of the job settings: rc file, PPD defaults and job options.
#include "cupsfilter/job_options.h"

#include <gtest/gtest.h>

#include "common/func_file.h"
#include "common/rc_file.h"
#include "cupsfilter/job_rc.h"
#include "tests/testutil.h"

namespace cupsfilter {
namespace {

constexpr char kFunc[] =
    "[SelectionItem]\n"
    "Collate={OFF,ON}\n"
    "Copies={\"1~99\"}\n"
    "Chain={OFF,ON}\n"
    "Brightness={\"-50~50\"}\n"
    "Contrast={\"-50~50\"}\n"
    "Halftone={ErrorDiffusion,Binary,Dither}\n"
    "NoCut={OFF,ON}\n"
    "TrimTape={OFF,ON}\n"
    "AutoTypeCut={OFF,ON}\n"
    "Mirror={OFF,ON}\n"
    "Resolution={180,360}\n"
    "Margin={\"0~254\"}\n"
    "Media={tzS12mm,tzS24mm}\n"
    "[CustomTape]\n";

constexpr char kRc[] =
    "[lwv300]\nCollate=OFF\nCopies=1\nChain=OFF\nBrightness=0\nContrast=0\nHalftone=ErrorDiffusion\n"
    "NoCut=ON\nTrimTape=OFF\nAutoTypeCut=OFF\nMirror=OFF\nResolution=180\nMargin=0\nMedia=tzS24mm\n";

constexpr char kPpd[] =
    "*LabelModelCode: \"lwv300\"\n"
    "*OpenUI *PageSize/Media Size: PickOne\n"
    "*DefaultPageSize: tzS12mm\n"
    "*PageSize tzS12mm/12 mm: \"\"\n"
    "*PageSize tzS24mm/24 mm: \"\"\n"
    "*PageSize TzL_tzS12mm__0405032A5F3C/Test:\t\"          \"\n"
    "*CloseUI: *PageSize\n"
    "*OpenUI *Halftone/Halftone: PickOne\n*DefaultHalftone: Dither\n"
    "*Halftone ErrorDiffusion/E: \"\"\n*Halftone Binary/B: \"\"\n*Halftone Dither/D: \"\"\n*CloseUI: *Halftone\n"
    "*OpenUI *Margin/Margin: PickOne\n*DefaultMargin: 2\n*Margin 2/2 mm: \"\"\n*CloseUI: *Margin\n";

struct Loaded {
  tzstore::RcInfo rc;
  JobChoices choices;
  std::vector<std::string> warnings;
};

Loaded Apply(const char* ppd_text, const char* options, int copies) {
  testutil::TempDir dir;
  testutil::WriteFile(dir / "func", kFunc);
  testutil::WriteFile(dir / "rc", kRc);
  Loaded l;
  tzstore::InitRcInfo(&l.rc);
  tzstore::CustomTapeList tapes;
  EXPECT_EQ(tzstore::LoadFuncFile((dir / "func").c_str(), &l.rc, &tapes), tzstore::StoreError::kNone);
  EXPECT_EQ(tzstore::LoadRcFile((dir / "rc").c_str(), &l.rc), tzstore::StoreError::kNone);
  ApplyJobOptions(ParsePpd(ppd_text), ParseCupsOptions(options), copies, &l.rc, &l.choices, &l.warnings);
  SetRcMedia(&l.rc, l.choices.media);
  return l;
}

// The rc lines that differ from kRc, in file order.
std::string Changed(const tzstore::RcInfo& rc) {
  const std::string text = RcFileText(rc);
  std::string base = kRc, changed;
  size_t a = 0, b = 0;
  while (a < text.size() && b < base.size()) {
    size_t ea = text.find('\n', a), eb = base.find('\n', b);
    if (text.substr(a, ea - a) != base.substr(b, eb - b)) changed += text.substr(a, ea - a) + ";";
    a = ea + 1;
    b = eb + 1;
  }
  return changed;
}

TEST(ApplyJobOptions, Table) {
  struct Case {
    const char* ppd;
    const char* options;
    int copies;
    const char* changed;  // rc lines that differ from the model's rc file
    const char* media;
    bool collate;
    size_t warnings;
  } cases[] = {
      // PPD defaults apply over the rc file; the PPD's default page size too.
      {kPpd, "", 1, "Halftone=Dither;Margin=2;Media=tzS12mm;", "tzS12mm", false, 0},
      // No PPD options at all: the rc file alone.
      {"", "", 1, "", "tzS24mm", false, 0},
      // Job options win over PPD defaults; any case; dpi suffix; words for ON.
      {kPpd, "halftone=binary Margin=10 Resolution=360dpi Mirror=true AutoTypeCut=yes Chain=ON", 1,
       "Chain=ON;Halftone=Binary;AutoTypeCut=ON;Mirror=ON;Resolution=360;Margin=10;Media=tzS12mm;", "tzS12mm", false,
       0},
      {"", "Brightness=-30 Contrast=50 NoCut=OFF TrimTape=ON", 1, "Brightness=-30;Contrast=50;NoCut=OFF;TrimTape=ON;",
       "tzS24mm", false, 0},
      // Values the model does not allow are skipped with a warning.
      {"", "Resolution=720 Brightness=51 Margin=2mm Halftone=Photo Mirror=maybe", 1, "", "tzS24mm", false, 5},
      // Uncollated copies go to the filter; collated ones repeat the document.
      {"", "", 3, "Copies=3;", "tzS24mm", false, 0},
      {"", "Collate=ON", 3, "Collate=ON;", "tzS24mm", true, 0},
      {"", "collate=true", 2, "Collate=ON;", "tzS24mm", true, 0},
      {"", "multiple-document-handling=separate-documents-collated-copies", 2, "Collate=ON;", "tzS24mm", true, 0},
      {"", "multiple-document-handling=separate-documents-collated-copies Collate=False", 2, "Copies=2;", "tzS24mm",
       false, 0},
      // Page size: PageSize, then PageRegion, then media, then the default.
      {kPpd, "PageSize=tzS24mm media=tzS12mm", 1, "Halftone=Dither;Margin=2;", "tzS24mm", false, 0},
      {kPpd, "PageRegion=tzs24mm", 1, "Halftone=Dither;Margin=2;", "tzS24mm", false, 0},
      {kPpd, "media=Letter,tzS24mm", 1, "Halftone=Dither;Margin=2;", "tzS24mm", false, 0},
      // A size the PPD does not offer fails the job (media_error); custom sizes pass.
      {kPpd, "PageSize=tzS6mm", 1, "Halftone=Dither;Margin=2;Media=;", "", false, 0},
      {kPpd, "media=A4", 1, "Halftone=Dither;Margin=2;Media=;", "", false, 0},
      {kPpd, "PageSize=Custom.12x80mm", 1, "Halftone=Dither;Margin=2;Media=Custom.12x80mm;", "Custom.12x80mm", false,
       0},
      {kPpd, "media=Custom.12x80mm PageSize=Custom.34x226", 1, "Halftone=Dither;Margin=2;Media=Custom.12x80mm;",
       "Custom.12x80mm", false, 0},
      {kPpd, "PageSize=TzL_tzS12mm__0405032A5F3C", 1, "Halftone=Dither;Margin=2;Media=TzL_tzS12mm__0405032A5F3C;",
       "TzL_tzS12mm__0405032A5F3C", false, 0},
  };
  for (const Case& c : cases) {
    Loaded l = Apply(c.ppd, c.options, c.copies);
    EXPECT_EQ(Changed(l.rc), c.changed) << c.options;
    EXPECT_EQ(l.choices.media, c.media) << c.options;
    EXPECT_EQ(l.choices.collate, c.collate) << c.options;
    EXPECT_EQ(l.choices.copies, c.copies) << c.options;
    EXPECT_EQ(l.warnings.size(), c.warnings) << c.options;
  }
}

TEST(ApplyJobOptions, WarningNamesTheOption) {
  Loaded l = Apply("", "Resolution=720", 1);
  ASSERT_EQ(l.warnings.size(), 1u);
  EXPECT_EQ(l.warnings[0], "Ignoring Resolution=720: not offered by this printer");
}

}  // namespace
}  // namespace cupsfilter
