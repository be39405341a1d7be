// Tests of Ghostscript's argument vector.
#include "common/gs_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/testutil.h"

namespace process {
namespace {

// The first test compares whole argument vectors, joined with blanks, with expected command lines.
// The other two start a real Ghostscript through the spawn settings, so they need the program on
// the search path: one lets a PostScript document try to write and delete files, the other
// inspects a process that runs endlessly. Variables set in the parent beforehand show whether its
// environment reaches the child.
std::string Join(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

TEST(GhostscriptArgs, Table) {
  // The common text is split in two because a page list, when given, goes between the resolution
  // and the output switches.
  constexpr char kCommon[] = "-q -dSAFER -dBATCH -dNOPAUSE -dNOINTERPOLATE -sDEVICE=pgmraw -r180 ";
  constexpr char kOut[] = "-sstdout=%stderr -sOutputFile=%stdout ";
  struct Case {
    GsRequest request;
    std::string expected;
  } cases[] = {
      {{"gs", "/spool/d1", 1, ""}, std::string("gs ") + kCommon + kOut + "/spool/d1"},
      {{"/usr/bin/gs", "doc.pdf", 3, ""}, std::string("/usr/bin/gs ") + kCommon + kOut + "doc.pdf doc.pdf doc.pdf"},
      {{"gs", "-dNOSAFER", 1, ""}, std::string("gs ") + kCommon + kOut + "./-dNOSAFER"},
      {{"gs", "doc.pdf", 2, "1-2,5"}, std::string("gs ") + kCommon + "-sPageList=1-2,5 " + kOut + "doc.pdf doc.pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(Join(GhostscriptArgs(c.request)), c.expected);
}

// Ghostscript as every run starts it: -dSAFER still lets a document write
// and delete in its temporary folder, which is only the job's private one;
// the folder the parent calls temporary is out of its reach.
TEST(GhostscriptSpawn, TheDocumentWritesOnlyInItsPrivateFolder) {
  testutil::TempDir shared, job;
  testutil::WriteFile(shared / "victim", "kept");
  // Set before the spawn, so an inherited environment would make the shared folder the child's
  // temporary one and the first two attempts would succeed.
  ASSERT_EQ(setenv("TMPDIR", shared.path().c_str(), 1), 0);
  // In PostScript, "stopped" leaves true when its procedure raised an error. The first two
  // attempts print only on refusal, the third prints either way, so the expected output is
  // "refused refused written".
  const std::string attempts =
      "{ (" + shared / "pwned" + ") (w) file closefile } stopped { (refused ) print } if\n"
      "{ (" + shared / "victim" + ") deletefile } stopped { (refused ) print } if\n"
      "{ (" + job / "inside" + ") (w) file closefile } stopped { (refused) print } { (written) print } ifelse "
      "flush\n";
  testutil::WriteFile(job / "doc.ps", attempts);
  SpawnRequest spawn = GhostscriptSpawn({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage",
                                         job / "doc.ps"},
                                        job.path());
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  spawn.stdout_fd = out[1];
  ChildProcess gs(Spawn(spawn));
  // The parent's copy of the write end must go, or the read loop below would never see end of
  // file.
  close(out[1]);
  ASSERT_TRUE(gs.running());
  std::string said;
  char buffer[256];
  // The pipe is drained before waiting, since a child blocked on a full pipe could not exit.
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(got));
  close(out[0]);
  EXPECT_EQ(gs.Wait(), 0);
  unsetenv("TMPDIR");
  EXPECT_EQ(said, "refused refused written");
  EXPECT_FALSE(testutil::FileExists(shared / "pwned"));
  EXPECT_EQ(testutil::ReadFile(shared / "victim"), "kept");
  EXPECT_TRUE(testutil::FileExists(job / "inside"));
}

// What a running Ghostscript has: the minimal environment alone, and a
// process group of its own that is killed whole.
TEST(GhostscriptSpawn, MinimalEnvironmentAndItsOwnGroup) {
  testutil::TempDir job;
  ASSERT_EQ(setenv("GHOSTSCRIPT_TEST_SECRET", "ours", 1), 0);
  // The endless loop keeps the process alive while its environment and group are read.
  testutil::WriteFile(job / "loop.ps", "{} loop\n");
  SpawnRequest spawn = GhostscriptSpawn({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage",
                                         job / "loop.ps"},
                                        job.path());
  spawn.stdout_fd = kDevNull;
  ChildProcess gs(Spawn(spawn));
  unsetenv("GHOSTSCRIPT_TEST_SECRET");
  ASSERT_TRUE(gs.running());
  std::string environment = testutil::ReadFile("/proc/" + std::to_string(gs.pid()) + "/environ");
  // The entries in /proc end with null bytes; newlines make them comparable with plain text. The
  // comparison is exact, so an extra variable or another order fails.
  for (char& c : environment) c = c == '\0' ? '\n' : c;
  EXPECT_EQ(environment, "PATH=/usr/bin:/bin\nLC_ALL=C\nTMPDIR=" + job.path() + "\nTEMP=" + job.path() +
                             "\nTMP=" + job.path() + "\nHOME=" + job.path() + "\n");
  // A group number equal to the process number means the child leads its own group, apart from the
  // test's, so killing that group spares the test.
  EXPECT_EQ(getpgid(gs.pid()), gs.pid());
  gs.KillGroup();
  EXPECT_EQ(gs.Wait(), kKilled);
}

}  // namespace
}  // namespace process
