// Starting programs: how they ended, start failures, descriptors, the
// environment and the working directory reaching the child, arguments
// reaching it untouched, and a child nobody waited for.
#include "common/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/testutil.h"

namespace process {
namespace {

SpawnRequest Request(std::vector<std::string> args, bool search_path = true) {
  SpawnRequest request;
  request.args = std::move(args);
  request.search_path = search_path;
  return request;
}

TEST(RunAndWait, TellsExitStatusSignalAndStartFailureApart) {
  EXPECT_EQ(RunAndWait(Request({"true"})), 0);
  EXPECT_EQ(RunAndWait(Request({"sh", "-c", "exit 3"})), 3);
  EXPECT_EQ(RunAndWait(Request({"sh", "-c", "kill -TERM $$"})), kKilled);
  EXPECT_EQ(RunAndWait(Request({"/nonexistent/program"}, false)), kNotRun);
  EXPECT_EQ(RunAndWait(Request({"no-such-program-on-path"})), kNotRun);
  // Without the path search a bare name is not looked up.
  EXPECT_EQ(RunAndWait(Request({"true"}, false)), kNotRun);
  EXPECT_EQ(RunAndWait(Request({})), kNotRun);
}

TEST(RunAndWait, ArgumentsDescriptorsEnvironmentAndDirectoryReachTheChild) {
  testutil::TempDir dir;
  const std::string out = dir / "out";
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(setenv("CHILD_PROCESS_TEST", "ours", 1), 0);
  ASSERT_EQ(setenv("CHILD_PROCESS_GONE", "ours", 1), 0);
  SpawnRequest request = Request({"sh", "-c",
                                  "printf '[%s]\\n' \"$@\"; echo \"$CHILD_PROCESS_TEST ${CHILD_PROCESS_GONE-unset} "
                                  "$(pwd)\"; cat; echo err >&2",
                                  "sh", "a b", "$(id)", "'q'", "x;y"});
  request.stdout_fd = fd;
  request.stderr_fd = fd;
  request.stdin_fd = kDevNull;
  request.env = {"CHILD_PROCESS_TEST=theirs", "CHILD_PROCESS_GONE"};
  request.cwd = dir.path();
  EXPECT_EQ(RunAndWait(request), 0);
  close(fd);
  EXPECT_BYTES_EQ("[a b]\n[$(id)]\n['q']\n[x;y]\ntheirs unset " + dir.path() + "\nerr\n", testutil::ReadFile(out));
  EXPECT_STREQ(getenv("CHILD_PROCESS_TEST"), "ours");
}

TEST(RunAndWait, DefaultSignalsUndoWhatTheParentIgnores) {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGTERM, &ignore, &old), 0);
  EXPECT_EQ(RunAndWait(Request({"sh", "-c", "kill -TERM $$; exit 0"})), 0);
  SpawnRequest request = Request({"sh", "-c", "kill -TERM $$; exit 0"});
  request.default_signals = true;
  EXPECT_EQ(RunAndWait(request), kKilled);
  ASSERT_EQ(sigaction(SIGTERM, &old, nullptr), 0);
}

TEST(ChildProcess, OneNobodyWaitedForIsKilledAndReaped) {
  pid_t pid = -1;
  {
    ChildProcess child(Spawn(Request({"sleep", "30"})));
    ASSERT_TRUE(child.running());
    pid = child.pid();
  }
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);

  ChildProcess child(Spawn(Request({"sh", "-c", "exit 7"})));
  EXPECT_EQ(child.Wait(), 7);
  EXPECT_FALSE(child.running());
  EXPECT_EQ(child.Wait(), kNotRun);
}

}  // namespace
}  // namespace process
