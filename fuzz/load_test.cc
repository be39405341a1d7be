// Eight filter jobs at once, twenty times over, with mixed settings, tape
// trimming and uncollated copies: every output must be byte for byte the
// output of the same job run alone, and no completed job may leave a spool,
// trim or copy replay file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "fixed_paths.h"
#include "fuzz/hostile_kit.h"
#include "tests/testutil.h"

namespace {

constexpr int kJobs = 8;
constexpr int kRounds = 20;

// Width and height go into both the job's paper information and its page images, so the two agree.
struct JobPlan {
  std::map<std::string, std::string> settings;
  int width;
  int height;
  int pages;
};

// Tape trimming and uncollated copies everywhere; the rest varies.
const JobPlan kPlans[kJobs] = {
    {{{"Copies", "2"}, {"Halftone", "Binary"}}, 70, 300, 2},
    {{{"Copies", "3"}, {"Halftone", "Dither"}, {"Mirror", "ON"}}, 70, 520, 2},
    {{{"Copies", "2"}, {"Halftone", "ErrorDiffusion"}, {"Media", "tzS18mm"}}, 112, 300, 3},
    {{{"Copies", "3"}, {"Halftone", "ErrorDiffusion"}, {"Brightness", "3"}, {"Contrast", "-2"}}, 70, 700, 1},
    {{{"Copies", "2"}, {"Halftone", "Dither"}, {"Media", "tzS24mm"}, {"Margin", "5"}}, 128, 300, 2},
    {{{"Copies", "4"}, {"Halftone", "Binary"}, {"Chain", "ON"}, {"AutoTypeCut", "ON"}}, 70, 160, 3},
    {{{"Copies", "2"}, {"Halftone", "ErrorDiffusion"}, {"Resolution", "360"}}, 70, 1100, 1},
    {{{"Copies", "3"}, {"Halftone", "Dither"}, {"Media", "tzS9mm"}, {"NoCut", "OFF"}}, 50, 300, 2},
};

// Each job has its own settings, paper information, input, outputs and TMPDIR, told apart by the
// job number. The fixed spool directory is what the jobs share, and so where they could get in
// each other's way.
class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp here, before any job file is written, and the test body does
    // not run.
    if (!hostile::HavePrivateRoot()) GTEST_SKIP() << "needs a build with a private root (LABEL_ROOT_PREFIX)";
    hostile::MakeFixedDirs();
    hostile::ClearSpool();
    for (int j = 0; j < kJobs; ++j) {
      const JobPlan& plan = kPlans[j];
      std::map<std::string, std::string> settings = plan.settings;
      // Set after copying the plan, so these two values win over anything a plan might say.
      settings["TrimTape"] = "ON";
      settings["Collate"] = "OFF";
      // The paper information must describe the tape named in the rc file; the fallback equals the
      // Media default in RcText. Job 2 gets the single line "tzS18mm:", 112, 300, separated by
      // tabs.
      const std::string media = settings.count("Media") ? settings["Media"] : "tzS12mm";
      testutil::WriteFile(Path(j, "rc"), hostile::RcText(settings));
      testutil::WriteFile(Path(j, "paperinf"), media + ":\t" + std::to_string(plan.width) + "\t" +
                                                   std::to_string(plan.height) + "\n");
      std::string input;
      // With at most three pages per job, 10 * j + p gives every page its own seed: job 2 uses 20,
      // 21 and 22. A page that strayed into another job's output would then show as a difference.
      for (int p = 0; p < plan.pages; ++p) input += hostile::PpmPage(plan.width, plan.height, 10u * j + p);
      testutil::WriteFile(Path(j, "in"), input);
      testutil::MakeDirs(Path(j, "tmp"));
    }
  }
  void TearDown() override { hostile::ClearSpool(); }

  std::string Path(int job, const std::string& what) const { return dir_ / (what + std::to_string(job)); }

  hostile::Started StartJob(int j) {
    return hostile::Start(LABELFILTER_PATH,
                          {"labelfilter", "-P", "lw", "-pi", Path(j, "paperinf"), "-rc", Path(j, "rc"), "-out",
                           Path(j, "out")},
                          Path(j, "in"), Path(j, "stdout"), Path(j, "err"), {"TMPDIR=" + Path(j, "tmp")});
  }

  testutil::TempDir dir_;
};

TEST_F(LoadTest, EightJobsAtOnceMatchTheJobsAlone) {
  std::vector<std::string> alone(kJobs);
  bool stuck = false;
  for (int j = 0; j < kJobs; ++j) {
    // Waiting before the next start keeps these reference runs from overlapping. A job killed
    // after 300 seconds fails the status check below, so stuck needs no check of its own.
    const int status = hostile::Wait(StartJob(j).pid, 300, &stuck);
    ASSERT_EQ(status, 0) << "job " << j << ": " << testutil::ReadFile(Path(j, "err"));
    // Kept in memory because the rounds below write to the same output path.
    alone[j] = testutil::ReadFile(Path(j, "out"));
    // Guards against a comparison that would pass merely because both outputs are empty or nearly
    // so.
    ASSERT_GT(alone[j].size(), 500u) << "job " << j;
  }

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<hostile::Started> started;
    // All eight are started before the first wait, so that they can overlap. A job that ends early
    // keeps its exit status until its turn to be waited for.
    for (int j = 0; j < kJobs; ++j) started.push_back(StartJob(j));
    for (int j = 0; j < kJobs; ++j) {
      const int status = hostile::Wait(started[j].pid, 300, &stuck);
      ASSERT_FALSE(stuck) << "job " << j << " did not end";
      EXPECT_EQ(status, 0) << "job " << j << ": " << testutil::ReadFile(Path(j, "err"));
      EXPECT_EQ(testutil::ReadFile(Path(j, "stdout")), "") << "job " << j;
      EXPECT_BYTES_EQ(alone[j], testutil::ReadFile(Path(j, "out")));
      EXPECT_EQ(hostile::ListDir(Path(j, "tmp")), std::vector<std::string>{}) << "job " << j << ": replay file left";
    }
    // Checked only after all eight have ended, since a running job may still have its files in the
    // shared directory.
    EXPECT_EQ(hostile::SpoolEntries(), std::vector<std::string>{}) << "spool or trim files left";
    // Stops after the first failing round; later ones would reuse the same paths and bury the
    // first report.
    if (HasFailure()) return;
  }
}

}  // namespace
