// Starting programs: how they ended, start failures, descriptors, the
// environment and the working directory reaching the child, arguments
// reaching it untouched, a child nobody waited for, and a bounded child.
#include "common/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tests/testutil.h"

namespace process {
namespace {

// The first argument is also the program, since `program` stays empty. PATH is searched unless a
// test turns that off, so bare names such as "sh" work.
SpawnRequest Request(std::vector<std::string> args, bool search_path = true) {
  SpawnRequest request;
  request.args = std::move(args);
  request.search_path = search_path;
  return request;
}

TEST(RunAndWait, TellsExitStatusSignalAndStartFailureApart) {
  EXPECT_EQ(RunAndWait(Request({"true"})), 0);
  EXPECT_EQ(RunAndWait(Request({"sh", "-c", "exit 3"})), 3);
  // $$ is the shell's own process id, so the shell ends by a signal and has no exit status to
  // give.
  EXPECT_EQ(RunAndWait(Request({"sh", "-c", "kill -TERM $$"})), kKilled);
  EXPECT_EQ(RunAndWait(Request({"/nonexistent/program"}, false)), kNotRun);
  EXPECT_EQ(RunAndWait(Request({"no-such-program-on-path"})), kNotRun);
  // Without the path search a bare name is not looked up.
  EXPECT_EQ(RunAndWait(Request({"true"}, false)), kNotRun);
  // Spawn refuses an empty argument vector with EINVAL before anything reads args[0].
  EXPECT_EQ(RunAndWait(Request({})), kNotRun);
}

TEST(RunAndWait, ArgumentsDescriptorsEnvironmentAndDirectoryReachTheChild) {
  testutil::TempDir dir;
  const std::string out = dir / "out";
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(setenv("CHILD_PROCESS_TEST", "ours", 1), 0);
  ASSERT_EQ(setenv("CHILD_PROCESS_GONE", "ours", 1), 0);
  // The "sh" after the script becomes $0, so "$@" starts at "a b". ${NAME-unset} prints "unset"
  // only for a variable that does not exist, which tells removal from an empty value.
  SpawnRequest request = Request({"sh", "-c",
                                  "printf '[%s]\\n' \"$@\"; echo \"$CHILD_PROCESS_TEST ${CHILD_PROCESS_GONE-unset} "
                                  "$(pwd)\"; cat; echo err >&2",
                                  "sh", "a b", "$(id)", "'q'", "x;y"});
  request.stdout_fd = fd;
  // Both descriptors are duplicates of one open file and share its offset, so "err" lands after
  // the standard output instead of overwriting it.
  request.stderr_fd = fd;
  // The script's cat meets end of file at once; an inherited terminal could keep it waiting.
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
  // An ignored signal stays ignored across exec, so the shell survives its own kill and reaches
  // exit 0.
  EXPECT_EQ(RunAndWait(Request({"sh", "-c", "kill -TERM $$; exit 0"})), 0);
  SpawnRequest request = Request({"sh", "-c", "kill -TERM $$; exit 0"});
  request.default_signals = true;
  EXPECT_EQ(RunAndWait(request), kKilled);
  // Children of later tests would otherwise inherit the ignored SIGTERM.
  ASSERT_EQ(sigaction(SIGTERM, &old, nullptr), 0);
}

TEST(ChildProcess, OneNobodyWaitedForIsKilledAndReaped) {
  pid_t pid = -1;
  {
    ChildProcess child(Spawn(Request({"sleep", "30"})));
    ASSERT_TRUE(child.running());
    pid = child.pid();
  }
  // Signal 0 only checks that the process exists. A zombie still does, so ESRCH shows that the
  // destructor reaped the child as well as killing it.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);

  ChildProcess child(Spawn(Request({"sh", "-c", "exit 7"})));
  EXPECT_EQ(child.Wait(), 7);
  EXPECT_FALSE(child.running());
  // The first Wait set the id to -1, so this one gives kNotRun without calling waitpid.
  EXPECT_EQ(child.Wait(), kNotRun);
}

// A bounded child: its own process group (KillGroup ends what it
// started too), only the environment given, death with its parent.
TEST(BoundedChild, OwnGroupCleanEnvironmentAndDeathWithItsParent) {
  testutil::TempDir dir;
  ASSERT_EQ(setenv("CHILD_PROCESS_SECRET", "ours", 1), 0);
  // The group file is written last: once it has content, env and grandchild are complete. The
  // final wait keeps the shell alive until the group is killed.
  SpawnRequest request = Request({"sh", "-c",
                                  "echo \"${CHILD_PROCESS_SECRET-unset} $CHILD_PROCESS_GIVEN\" > env; "
                                  "sleep 30 & echo $! > grandchild; ps -o pgid= -p $$ > group; wait"});
  request.cwd = dir.path();
  request.clean_env = true;
  // The script needs PATH to find sleep and ps, as nothing of ours is passed on. A name without
  // "=" adds nothing to a clean environment.
  request.env = {"PATH=/usr/bin:/bin", "CHILD_PROCESS_GIVEN=given", "CHILD_PROCESS_GONE"};
  request.bounds.own_process_group = true;
  request.bounds.die_with_parent = true;
  ChildProcess child(Spawn(request));
  ASSERT_TRUE(child.running()) << std::strerror(errno);
  for (int i = 0; i < 500 && testutil::ReadFile(dir / "group").empty(); ++i) usleep(10000);
  EXPECT_EQ(std::atoi(testutil::ReadFile(dir / "group").c_str()), child.pid());
  EXPECT_EQ(testutil::ReadFile(dir / "env"), "unset given\n");
  const pid_t grandchild = std::atoi(testutil::ReadFile(dir / "grandchild").c_str());
  ASSERT_GT(grandchild, 0);
  child.KillGroup();
  EXPECT_EQ(child.Wait(), kKilled);
  // The grandchild went with the group (it may linger a moment as init's
  // zombie).
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    // The grandchild is not our child and cannot be waited for, so /proc is polled, for about 5
    // seconds at most. The state letter follows the name in parentheses; Z is a zombie.
    const std::string stat = testutil::ReadFile("/proc/" + std::to_string(grandchild) + "/stat");
    gone = stat.empty() || stat.find(") Z ") != std::string::npos;
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone);
  unsetenv("CHILD_PROCESS_SECRET");

  // A parent that dies takes its bounded child along: a middle process
  // starts one and is killed.
  const std::string pid_file = dir / "orphan";
  const pid_t middle = fork();
  ASSERT_GE(middle, 0);
  if (middle == 0) {
    // exec keeps the process id, so the number written by the shell is that of the sleep.
    SpawnRequest orphan = Request({"sh", "-c", "echo $$ > '" + pid_file + "'; exec sleep 30"});
    orphan.bounds.die_with_parent = true;
    if (Spawn(orphan) < 0) _exit(1);
    // The middle process must stay alive here: its end is what triggers the child's death signal.
    pause();
    _exit(0);
  }
  for (int i = 0; i < 500 && testutil::ReadFile(pid_file).empty(); ++i) usleep(10000);
  const pid_t orphan = std::atoi(testutil::ReadFile(pid_file).c_str());
  ASSERT_GT(orphan, 0);
  // SIGKILL leaves the middle process no chance to clean up, so only the kernel's death signal can
  // end the sleep.
  ASSERT_EQ(kill(middle, SIGKILL), 0);
  EXPECT_EQ(WaitFor(middle), kKilled);
  gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    const std::string stat = testutil::ReadFile("/proc/" + std::to_string(orphan) + "/stat");
    gone = stat.empty() || stat.find(") Z ") != std::string::npos;
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone) << "the child of a killed parent still runs";
}

TEST(BoundedChild, AProgramThatCannotStartIsAnError) {
  // Any bound sends Spawn through fork and exec, where the copy reports execve's errno over a
  // pipe; the parent reaps the copy and sets that errno.
  SpawnRequest request = Request({"/nonexistent/program"}, false);
  request.bounds.die_with_parent = true;
  errno = 0;
  EXPECT_EQ(Spawn(request), -1);
  EXPECT_EQ(errno, ENOENT);
  SpawnRequest searched = Request({"no-such-program-anywhere"});
  searched.bounds.own_process_group = true;
  EXPECT_EQ(Spawn(searched), -1);
}

}  // namespace
}  // namespace process
