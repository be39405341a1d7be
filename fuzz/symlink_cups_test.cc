// Links and foreign files planted at the CUPS label format tool's fixed work
// file ("/tmp/pTmpPPD" under the build's private root) while it
// adds a format to a queue of a private CUPS scheduler: the canary stays as
// it was and the queue gets the format.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/model_paths.h"
#include "fixed_paths.h"
#include "fuzz/hostile_kit.h"
#include "tests/cups_scheduler.h"
#include "tests/testutil.h"

namespace {

// Runs the label format tool once per row against a live private scheduler, with a link already
// waiting at the tool's work path. The fixture clears that path and sets up the queue; the test
// plants the link, runs the tool, then compares the canary, the queue's PPD and whatever now
// stands at the path. The path must be free before planting, because symlink() and link() fail on
// an existing name.
constexpr char kQueue[] = "LinkQ";


struct Row {
  const char* name;
  std::string (*path)();
  bool symlink;
};

const Row kRows[] = {
    {"ppd_copy_symlink", fixedpaths::TmpPpdCopyPath, true},
    {"ppd_copy_foreign_file", fixedpaths::TmpPpdCopyPath, false},
};

class CupsToolLinks : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    // An unprefixed PPD directory means the paths are the system's own, so the skip leaves SetUp
    // before a scheduler starts.
    if (std::string(fixedpaths::kCupsPpdDir) == "/etc/cups/ppd") {
      GTEST_SKIP() << "needs a build with a private root (LABEL_ROOT_PREFIX)";
    }
    hostile::MakeFixedDirs();
    ::unlink(fixedpaths::TmpPpdCopyPath().c_str());
    ASSERT_TRUE(scheduler_.Start()) << scheduler_.error();
    ASSERT_TRUE(scheduler_.AddQueue(kQueue, PAPERTOOL_TESTDATA "/tape_queue.ppd")) << scheduler_.error();
  }
  void TearDown() override {
    ::unlink(fixedpaths::TmpPpdCopyPath().c_str());
  }

  testutil::CupsScheduler scheduler_{std::string(fixedpaths::kTmpDir) + "/private-cupsd",
                                     testutil::ParentDir(fixedpaths::kCupsPpdDir)};
  testutil::TempDir dir_;
};

TEST_P(CupsToolLinks, CanaryUnchangedAndFormatAdded) {
  const Row& row = GetParam();
  const hostile::Canary canary(dir_ / "canary", "canary: nothing may write here\n", !row.symlink);
  const std::string at = row.path();
  // Without a planted link the later checks would prove nothing, so a failure ends the test here.
  ASSERT_EQ(row.symlink ? ::symlink(canary.path().c_str(), at.c_str()) : ::link(canary.path().c_str(), at.c_str()), 0);

  testutil::RunOptions options;
  options.env = scheduler_.Env();
  const testutil::RunResult r = testutil::RunProgram(
      TZPAPERTOOLCUPS_PATH, {"tzpapertoolcups_lw4100dx", "-P", kQueue, "-n", "Shelf", "-w", "12", "-h", "50"}, options);
  EXPECT_EQ(canary.Changes(), "");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // PPD option lines carry the readable name between slash and colon, hence "/Shelf:".
  EXPECT_NE(testutil::ReadFile(fixedpaths::PpdFilePath(kQueue)).find("/Shelf:"), std::string::npos);
  struct stat work {}, kept {};
  ASSERT_EQ(::stat(canary.path().c_str(), &kept), 0);
  // lstat() looks at the name itself, not a link's target; a missing work file is accepted.
  if (::lstat(at.c_str(), &work) == 0) {
    EXPECT_TRUE(S_ISREG(work.st_mode)) << at << " is still a link";
    // A hard link also passes as a regular file, so only the inode number tells it from the
    // canary.
    EXPECT_NE(work.st_ino, kept.st_ino) << at << " is the canary";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CupsToolLinks, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
