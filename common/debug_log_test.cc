// The debug log: appended lines, and a log that cannot be opened never stops
// the program.
#include "common/debug_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace tzstore {
namespace {

// These tests point the process-wide log at files in a temporary folder or at a device and check
// return values, file contents and captured standard error. Because the log state outlives a test,
// the teardown clears the path, which also closes the descriptor and resets the failure flags for
// the next test.
class DebugLogTest : public testing::Test {
 protected:
  void TearDown() override { SetDebugLogPath(nullptr); }
  testutil::TempDir dir_;
};

TEST_F(DebugLogTest, AppendsBelowExistingLinesAndCreatesAMissingFile) {
  const std::string path = dir_ / "log.txt";
  SetDebugLogPath(path.c_str());
  EXPECT_EQ(DebugLog("first %d\n", 1), 8);
  EXPECT_EQ(testutil::ReadFile(path), "first 1\n");

  // A later process appends below the lines already there.
  SetDebugLogPath(path.c_str());
  // Setting the path closed the descriptor, so this call opens the file anew; O_APPEND places its
  // 9 characters after the first 8.
  EXPECT_EQ(DebugLog("second %s\n", "x"), 9);
  EXPECT_EQ(testutil::ReadFile(path), "first 1\nsecond x\n");
}

TEST_F(DebugLogTest, LinesAreDroppedUntilAPathIsSet) {
  SetDebugLogPath(nullptr);
  EXPECT_EQ(DebugLog("nothing\n"), 0);
}

TEST_F(DebugLogTest, SymbolicLinkIsNotFollowedAndWorkGoesOn) {
  const std::string canary = dir_ / "canary";
  const std::string path = dir_ / "log.txt";
  testutil::WriteFile(canary, "keep\n");
  ASSERT_EQ(symlink(canary.c_str(), path.c_str()), 0);
  SetDebugLogPath(path.c_str());

  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(DebugLog("line\n"), 0);
  // The first call fails to open the link and sets the flag; this one returns before opening, so
  // standard error holds one notice.
  EXPECT_EQ(DebugLog("line\n"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n!!! log file open error.!!! [" + path + "]\n");
  EXPECT_EQ(testutil::ReadFile(canary), "keep\n");
}

TEST_F(DebugLogTest, WriteErrorIsToldOnceAndWorkGoesOn) {
  // This device opens normally but fails writes with ENOSPC, which gets past the open check and
  // reaches the write branch.
  SetDebugLogPath("/dev/full");
  testing::internal::CaptureStderr();
  EXPECT_EQ(DebugLog("a\n"), 0);
  EXPECT_EQ(DebugLog("b\n"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n!!! log file write error.!!! [/dev/full]\n");
}

TEST_F(DebugLogTest, TraceWritesNothing) {
  const std::string path = dir_ / "log.txt";
  SetDebugLogPath(path.c_str());
  EXPECT_EQ(DebugTrace("PPM Header:width(%d)\n", 3), 0);
  // The file is created by the first real log call, so its absence shows that tracing never opened
  // the log.
  EXPECT_FALSE(testutil::FileExists(path));
}

}  // namespace
}  // namespace tzstore
