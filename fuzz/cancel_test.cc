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
#include <algorithm>
#include <vector>

#include "fixed_paths.h"
#include "fuzz/hostile_kit.h"
#include "tests/testutil.h"

namespace {

constexpr int kRuns = 100;

bool SanitizerSpoke(const std::string& err) {
  return err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos;
}

// TrimTape on and off.
class CancelTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!hostile::HavePrivateRoot()) GTEST_SKIP() << "needs a build with a private root (LABEL_ROOT_PREFIX)";
    hostile::MakeFixedDirs();
    hostile::ClearSpool();
    testutil::MakeDirs(tmp_);
    testutil::WriteFile(rc_, hostile::RcText({{"Copies", "3"},
                                              {"TrimTape", GetParam() ? "ON" : "OFF"},
                                              {"Halftone", "ErrorDiffusion"}}));
    testutil::WriteFile(pi_, hostile::PaperInfText(70, 1500));
    for (unsigned page = 0; page < 3; ++page) input_ += hostile::PpmPage(70, 1500, page);
    // A filter that ends early must not stop the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override { hostile::ClearSpool(); }

  // Runs the job with its pages fed through a pipe. With a moment given,
  // SIGTERM follows once that many input bytes have been written and the
  // extra pause is over: the moment is a point in the job's progress, not
  // in time, so the job cannot simply have finished before it.
  int RunOnce(long bytes, double pause_seconds, std::string* out, std::string* err, bool* stuck) {
    ::unlink((dir_ / "out").c_str());
    ::unlink((dir_ / "err").c_str());
    int feed = -1;
    const hostile::Started s =
        hostile::StartPiped(LABELFILTER_PATH, {"labelfilter", "-P", "lw", "-pi", pi_, "-rc", rc_, "-out", "cat"},
                            &feed, dir_ / "out", dir_ / "err", {"TMPDIR=" + tmp_});
    const size_t limit = bytes < 0 ? input_.size() : static_cast<size_t>(bytes);
    size_t done = 0;
    while (done < limit) {
      const ssize_t n = ::write(feed, input_.data() + done, std::min<size_t>(limit - done, 65536));
      if (n <= 0) break;  // the filter is gone (EPIPE)
      done += static_cast<size_t>(n);
    }
    if (bytes >= 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(pause_seconds));
      ::kill(s.pid, SIGTERM);
    }
    // The rest of the input follows, as a spooler would keep sending it.
    while (done < input_.size()) {
      const ssize_t n = ::write(feed, input_.data() + done, std::min<size_t>(input_.size() - done, 65536));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(feed);
    // Generous: the job takes a fraction of this even on a busy machine.
    const int status = hostile::Wait(s.pid, 120, stuck);
    *out = testutil::FileExists(s.out_path) ? testutil::ReadFile(s.out_path) : "";
    *err = testutil::FileExists(s.err_path) ? testutil::ReadFile(s.err_path) : "";
    return status;
  }

  testutil::TempDir dir_;
  const std::string rc_ = dir_ / "rc";
  const std::string pi_ = dir_ / "paperinf";
  std::string input_;
  const std::string tmp_ = dir_ / "tmp";
};

TEST_P(CancelTest, TermAtRandomMomentsEndsCleanly) {
  std::string full, err;
  bool stuck = false;
  ASSERT_EQ(RunOnce(-1, 0, &full, &err, &stuck), 0) << err;
  ASSERT_GT(full.size(), 1000u);
  ASSERT_EQ(hostile::SpoolEntries(), std::vector<std::string>{});

  const char* seed_text = std::getenv("CANCEL_TEST_SEED");
  const unsigned seed = seed_text != nullptr ? static_cast<unsigned>(std::atol(seed_text)) : 20261215u;
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, static_cast<long>(input_.size()));
  std::uniform_real_distribution<double> pause(0.0, 0.02);
  int terminated = 0, completed = 0, killed_early = 0;
  for (int run = 0; run < kRuns; ++run) {
    const long bytes = moment(random);
    const double wait = pause(random);
    std::string out;
    const int status = RunOnce(bytes, wait, &out, &err, &stuck);
    SCOPED_TRACE("run " + std::to_string(run) + ", SIGTERM after " + std::to_string(bytes) + " input bytes and " +
                 std::to_string(wait) + " s (seed " + std::to_string(seed) + ")");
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
  std::printf("trimming %s: %d terminated, %d completed, %d killed before the first sheet\n",
              GetParam() ? "on" : "off", terminated, completed, killed_early);
  // Without trimming the input is read while sheets are rendered, where
  // SIGTERM is acted upon: most moments cut the job. With trimming each
  // later page is read before its sheet starts, while SIGTERM is ignored,
  // so many jobs run to their end; no count is asked of them.
  if (!GetParam()) {
    EXPECT_GT(terminated, kRuns / 4);
  }
}

INSTANTIATE_TEST_SUITE_P(TrimTape, CancelTest, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "on" : "off"); });

}  // namespace
