// Tests of the per-job rc and paper information files.
#include "cupsfilter/job_rc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cupsfilter/job_options.h"
#include "tests/testutil.h"

namespace cupsfilter {
namespace {

TEST(RcFileText, DefaultsAndCustomMedia) {
  tzstore::RcInfo rc;
  tzstore::InitRcInfo(&rc);
  // With a name set, RcFileText formats the record itself rather than a renamed copy.
  std::snprintf(rc.printer_name, sizeof rc.printer_name, "lw4100dx");
  EXPECT_EQ(RcFileText(rc),
            "[lw4100dx]\nCollate=OFF\nCopies=1\nChain=OFF\nBrightness=0\nContrast=0\nHalftone=ErrorDiffusion\n"
            "NoCut=ON\nTrimTape=OFF\nAutoTypeCut=OFF\nMirror=OFF\nResolution=180\nMargin=0\nMedia=tzS9mm\n");
  SetRcMedia(&rc, "TzL_tzS12mm__0405032A5F3C");
  rc.param_list[tzstore::kParamBrightness].value = -20;
  const std::string text = RcFileText(rc);
  EXPECT_NE(text.find("\nBrightness=-20\n"), std::string::npos);
  // Media is the last setting written, so matching the end also shows that nothing follows it.
  EXPECT_TRUE(text.ends_with("\nMedia=TzL_tzS12mm__0405032A5F3C\n")) << text;
  // The custom text set above must not linger once another media is selected.
  SetRcMedia(&rc, "tzS24mm");
  EXPECT_TRUE(RcFileText(rc).ends_with("\nMedia=tzS24mm\n"));
}

// An empty printer_name makes RcFileText put "cups" into a copy, so the header is never "[]".
TEST(RcFileText, NamelessRecordGetsASection) {
  tzstore::RcInfo rc;
  tzstore::InitRcInfo(&rc);
  EXPECT_TRUE(RcFileText(rc).starts_with("[cups]\nCollate=OFF\n"));
}

TEST(PaperInfLine, Format) {
  EXPECT_EQ(PaperInfLine("tzS18mm", {85, 495}), "tzS18mm:\t85\t495\n");
}

TEST(WritePrivateFile, OwnerOnlyAndNeverThroughAnExistingName) {
  testutil::TempDir dir;
  const std::string path = dir / "job.rc";
  ASSERT_TRUE(WritePrivateFile(path, "[x]\n"));
  EXPECT_EQ(testutil::ReadFile(path), "[x]\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask keeps the set-id and sticky bits too, so any extra bit fails the comparison.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // Creation is exclusive and fails before the cleanup unlink is reached, so the first file
  // survives with its text.
  EXPECT_FALSE(WritePrivateFile(path, "other"));
  EXPECT_EQ(testutil::ReadFile(path), "[x]\n");

  testutil::WriteFile(dir / "canary", "canary");
  ASSERT_EQ(::symlink((dir / "canary").c_str(), (dir / "link").c_str()), 0);
  // The link itself counts as an existing name; the unchanged canary shows it was not followed.
  EXPECT_FALSE(WritePrivateFile(dir / "link", "other"));
  EXPECT_EQ(testutil::ReadFile(dir / "canary"), "canary");
}

}  // namespace
}  // namespace cupsfilter
