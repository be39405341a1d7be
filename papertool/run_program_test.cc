// Starting outside programs: status, start failures, captured output and
// arguments reaching the program untouched.
#include "papertool/run_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace papertool {
namespace {

// Runs real programs such as sh and printf and compares the returned status and the captured bytes
// with fixed values. Request fills in the common fields, and a test that needs stderr or extra
// variables sets them on the result. Output is captured by passing an open file descriptor, which
// the test closes before reading the file back.
RunRequest Request(std::string program, std::vector<std::string> args, bool searchPath, int stdoutFd = -1) {
  RunRequest request;
  request.program = std::move(program);
  request.args = std::move(args);
  request.searchPath = searchPath;
  request.stdoutFd = stdoutFd;
  return request;
}

TEST(RunAndWait, SucceedsOnlyOnExitStatusZero) {
  EXPECT_TRUE(RunAndWait(Request("true", {"true"}, true)));
  EXPECT_FALSE(RunAndWait(Request("false", {"false"}, true)));
  EXPECT_FALSE(RunAndWait(Request("/nonexistent/program", {"program"}, false)));
  EXPECT_FALSE(RunAndWait(Request("no-such-program-on-path", {"x"}, true)));
  // Without the path search a bare name is not looked up.
  EXPECT_FALSE(RunAndWait(Request("true", {"true"}, false)));
  // $$ is the shell's own process id, so the spawned process itself dies by the signal and yields
  // kKilled, which is not 0.
  EXPECT_FALSE(RunAndWait(Request("sh", {"sh", "-c", "kill -TERM $$"}, true)));
}

TEST(RunAndWaitStatus, TellsExitStatusSignalAndStartFailureApart) {
  EXPECT_EQ(RunAndWaitStatus(Request("sh", {"sh", "-c", "exit 3"}, true)), 3);
  EXPECT_EQ(RunAndWaitStatus(Request("sh", {"sh", "-c", "kill -TERM $$"}, true)), kKilled);
  EXPECT_EQ(RunAndWaitStatus(Request("no-such-program-on-path", {"x"}, true)), kNotRun);
}

TEST(RunAndWaitStatus, ExtraEnvironmentReplacesOurs) {
  ASSERT_EQ(setenv("RUN_PROGRAM_TEST", "ours", 1), 0);
  testutil::TempDir dir;
  const std::string out = dir / "out";
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  RunRequest request = Request("sh", {"sh", "-c", "echo \"$RUN_PROGRAM_TEST $LC_ALL\"; echo err >&2"}, true, fd);
  // Both streams share one descriptor and so one file offset; "err" lands after the echoed line
  // instead of overwriting it.
  request.stderrFd = fd;
  request.extraEnv = {"RUN_PROGRAM_TEST=theirs", "LC_ALL=C"};
  EXPECT_EQ(RunAndWaitStatus(request), 0);
  close(fd);
  EXPECT_BYTES_EQ("theirs C\nerr\n", testutil::ReadFile(out));
  EXPECT_STREQ(getenv("RUN_PROGRAM_TEST"), "ours");
}

TEST(RunAndWait, PassesArgumentsAsWordsAndCapturesOutput) {
  testutil::TempDir dir;
  const std::string out = dir / "out";
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // printf receives a backslash and an n, and reuses its format for each of the four words. A
  // shell in between would have expanded $(id) and split at the semicolon.
  EXPECT_TRUE(RunAndWait(Request("printf", {"printf", "[%s]\\n", "a b", "$(id)", "'q'", "x;y"}, true, fd)));
  close(fd);
  EXPECT_BYTES_EQ("[a b]\n[$(id)]\n['q']\n[x;y]\n", testutil::ReadFile(out));
}

}  // namespace
}  // namespace papertool
