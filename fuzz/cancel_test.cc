// SIGTERM at 100 random moments of a multi-page job with uncollated copies
// and trimming. Every run must end, without a crash, either terminated
// (status 0, nothing on the output) or, when the signal came after the job
// was delivered, with the whole job; never with part of a stream.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fixed_paths.h"
#include "fuzz/hostile_kit.h"
#include "tests/testutil.h"

namespace {

constexpr int kRuns = 100;

bool SanitizerSpoke(const std::string& err) {
  return err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos;
}

class CancelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!hostile::HavePrivateRoot()) GTEST_SKIP() << "needs a build with a private root (LABEL_ROOT_PREFIX)";
    hostile::MakeFixedDirs();
    hostile::ClearSpool();
    testutil::MakeDirs(tmp_);
    testutil::WriteFile(rc_, hostile::RcText({{"Copies", "3"}, {"TrimTape", "ON"}, {"Halftone", "ErrorDiffusion"}}));
    testutil::WriteFile(pi_, hostile::PaperInfText(70, 1500));
    std::string input;
    for (unsigned page = 0; page < 3; ++page) input += hostile::PpmPage(70, 1500, page);
    testutil::WriteFile(in_, input);
  }
  void TearDown() override { hostile::ClearSpool(); }

  // Runs the job; with a delay, SIGTERM follows after it.
  int RunOnce(double delaySeconds, std::string* pOut, std::string* pErr, bool* pStuck) {
    // A run killed before it opened them must not show the last run's files.
    ::unlink((dir_ / "out").c_str());
    ::unlink((dir_ / "err").c_str());
    const hostile::Started s =
        hostile::Start(LABELFILTER_PATH, {"labelfilter", "-P", "lw", "-pi", pi_, "-rc", rc_, "-out", "cat"}, in_,
                       dir_ / "out", dir_ / "err", {"TMPDIR=" + tmp_});
    if (delaySeconds >= 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(delaySeconds));
      ::kill(s.pid, SIGTERM);
    }
    // Generous: the job takes a fraction of this even on a busy machine.
    const int status = hostile::Wait(s.pid, 120, pStuck);
    *pOut = testutil::FileExists(s.outPath) ? testutil::ReadFile(s.outPath) : "";
    *pErr = testutil::FileExists(s.errPath) ? testutil::ReadFile(s.errPath) : "";
    return status;
  }

  testutil::TempDir dir_;
  const std::string rc_ = dir_ / "rc";
  const std::string pi_ = dir_ / "paperinf";
  const std::string in_ = dir_ / "pages.ppm";
  const std::string tmp_ = dir_ / "tmp";
};

TEST_F(CancelTest, TermAtRandomMomentsEndsCleanly) {
  std::string full, err;
  bool stuck = false;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunOnce(-1, &full, &err, &stuck), 0) << err;
  const double duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_GT(full.size(), 1000u);
  ASSERT_EQ(hostile::SpoolEntries(), std::vector<std::string>{});

  const char* seed_text = std::getenv("CANCEL_TEST_SEED");
  const unsigned seed = seed_text != nullptr ? static_cast<unsigned>(std::atol(seed_text)) : 20261215u;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> moment(0.0, duration);
  int terminated = 0, completed = 0, killed_early = 0;
  for (int run = 0; run < kRuns; ++run) {
    const double delay = moment(random);
    std::string out;
    const int status = RunOnce(delay, &out, &err, &stuck);
    SCOPED_TRACE("run " + std::to_string(run) + ", SIGTERM after " + std::to_string(delay) + " s (seed " +
                 std::to_string(seed) + ")");
    ASSERT_FALSE(stuck) << "the filter did not end";
    EXPECT_FALSE(SanitizerSpoke(err)) << err;
    if (out.empty()) {
      // Before its first sheet is started (arguments, settings, trimming of
      // the first page) the filter leaves SIGTERM at its default; so does
      // the moment between fork and exec.
      if (status == -SIGTERM) {
        ++killed_early;
      } else {
        EXPECT_EQ(status, 0) << err;
        EXPECT_EQ(err.find("The printer is ready to print."), std::string::npos) << err;
        ++terminated;
      }
    } else {
      // The signal came after the job was delivered, or while it was being
      // delivered (then it is ignored): the whole job, never a part of it.
      EXPECT_EQ(status, 0) << err;
      EXPECT_EQ(out.size(), full.size());
      EXPECT_TRUE(out == full) << "a partial or different stream after SIGTERM";
      ++completed;
    }
    hostile::ClearSpool();
    for (const std::string& name : hostile::ListDir(tmp_)) ::unlink((tmp_ + "/" + name).c_str());
    if (HasFatalFailure()) return;
  }
  std::printf("job %.3f s alone; %d terminated, %d completed, %d killed before the first sheet\n", duration,
              terminated, completed, killed_early);
  // The moments lie within the job's own duration, so most runs are cut.
  EXPECT_GT(terminated, kRuns / 10);
}

}  // namespace
