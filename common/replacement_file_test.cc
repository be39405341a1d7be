// The replacement of a file: all of it or nothing, at a fixed or a unique
// copy name, never through a link planted at the copy's name.
#include "common/replacement_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <cstring>

#include "tests/testutil.h"

namespace fileutil {
namespace {

size_t Entries(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(ReplacementFile, PutsTheNewContentInPlaceWithItsMode) {
  testutil::TempDir dir;
  const std::string path = dir / "settings";
  testutil::WriteFile(path, "old\n");
  for (const std::string& copy : {std::string(), dir / "settings.$$$"}) {
    ReplacementFile file;
    ASSERT_TRUE(file.Create(path, copy));
    EXPECT_EQ(testutil::ReadFile(path), "old\n");
    ASSERT_TRUE(file.Write("new\n"));
    ASSERT_TRUE(file.Write("lines\n"));
    ASSERT_TRUE(file.Commit(0666));
    EXPECT_EQ(testutil::ReadFile(path), "new\nlines\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    EXPECT_EQ(Entries(dir.path()), 1u);
    testutil::WriteFile(path, "old\n");
  }
}

TEST(ReplacementFile, AnAbandonedCopyLeavesTheFileAsItWas) {
  testutil::TempDir dir;
  const std::string path = dir / "settings";
  testutil::WriteFile(path, "old\n");
  {
    ReplacementFile file;
    ASSERT_TRUE(file.Create(path));
    ASSERT_TRUE(file.Write("half"));
  }
  {
    ReplacementFile file;
    ASSERT_TRUE(file.Create(path, dir / "settings.$$$"));
    ASSERT_TRUE(file.Write("half"));
    ASSERT_TRUE(file.Finish(0644));
  }
  EXPECT_EQ(testutil::ReadFile(path), "old\n");
  EXPECT_EQ(Entries(dir.path()), 1u);

  // A rename that cannot happen (the file's place is a directory) removes
  // the copy too.
  const std::string blocked = dir / "blocked";
  testutil::MakeDirs(blocked + "/x");
  ReplacementFile file;
  ASSERT_TRUE(file.Create(blocked));
  ASSERT_TRUE(file.Write("x"));
  EXPECT_FALSE(file.Commit(0644));
  EXPECT_EQ(Entries(dir.path()), 2u);
}

TEST(ReplacementFile, ALinkAtTheCopyNameIsReplacedNotWrittenThrough) {
  testutil::TempDir dir;
  const std::string victim = dir / "victim";
  testutil::WriteFile(victim, "victim\n");
  ASSERT_EQ(symlink(victim.c_str(), (dir / "settings.$$$").c_str()), 0);
  ReplacementFile file;
  ASSERT_TRUE(file.Create(dir / "settings", dir / "settings.$$$"));
  ASSERT_TRUE(file.Write("new\n"));
  ASSERT_TRUE(file.Commit(0644));
  EXPECT_EQ(testutil::ReadFile(victim), "victim\n");
  EXPECT_EQ(testutil::ReadFile(dir / "settings"), "new\n");
}

// What stands in a FIFO's buffer once its writers are gone: the test's
// writes are small enough for the buffer, so nothing waits on a thread.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

TEST(ReplacementFile, AnOutputThatIsNoRegularFileIsWrittenInPlace) {
  testutil::TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    bool commit;
    std::string read;
  } cases[] = {{true, "label bytes\n"}, {false, ""}};
  for (const Case& c : cases) {
    // The reader is there first, so that the writer's open does not wait.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    {
      ReplacementFile file;
      EXPECT_TRUE(file.CreateOutput(fifo));
      EXPECT_TRUE(file.Write("label "));
      EXPECT_TRUE(file.Write("bytes\n"));
      EXPECT_TRUE(file.Finish(0644));
      if (c.commit) {
        EXPECT_TRUE(file.PutInPlace());
      }
    }
    EXPECT_EQ(Drain(reader), c.read);
    close(reader);
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Entries(dir.path()), 1u);
  }
}

TEST(ReplacementFile, ADeviceNodeStaysADevice) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "mknod needs root";
  }
  testutil::TempDir dir;
  // The null device's numbers, at a node of the test's own.
  const std::string device = dir / "lp0";
  ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0620, makedev(1, 3)), 0) << std::strerror(errno);
  ASSERT_EQ(chmod(device.c_str(), 0620), 0);
  ReplacementFile file;
  ASSERT_TRUE(file.CreateOutput(device));
  ASSERT_TRUE(file.Write(std::string(100000, 'x')));
  ASSERT_TRUE(file.Commit(0644));
  struct stat st;
  ASSERT_EQ(lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
  EXPECT_EQ(st.st_mode & 0777, 0620u);
  EXPECT_EQ(Entries(dir.path()), 1u);
}

TEST(ReplacementFile, AnOutputLinkIsReplacedUnlessItLeadsToNoRegularFile) {
  testutil::TempDir dir;
  testutil::WriteFile(dir / "victim", "keep\n");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "to-file").c_str()), 0);
  ASSERT_EQ(symlink((dir / "fifo").c_str(), (dir / "to-fifo").c_str()), 0);
  ASSERT_EQ(symlink((dir / "nothing").c_str(), (dir / "dangling").c_str()), 0);
  struct Case {
    std::string name;
    bool in_place;  // written through the link; else the link is replaced by a file
  } cases[] = {{"to-file", false}, {"dangling", false}, {"to-fifo", true}};
  for (const Case& c : cases) {
    const int reader = open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    {
      ReplacementFile file;
      ASSERT_TRUE(file.CreateOutput(dir / c.name)) << c.name;
      ASSERT_TRUE(file.Write("new\n"));
      ASSERT_TRUE(file.Commit(0644));
    }
    EXPECT_EQ(Drain(reader), c.in_place ? "new\n" : "") << c.name;
    close(reader);
    struct stat st;
    ASSERT_EQ(lstat((dir / c.name).c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.in_place) << c.name;
  }
  EXPECT_EQ(testutil::ReadFile(dir / "victim"), "keep\n");
  EXPECT_FALSE(testutil::FileExists(dir / "nothing"));
  ReplacementFile missing;
  EXPECT_FALSE(missing.CreateOutput(dir / "no/such/dir.job"));
  EXPECT_EQ(errno, ENOENT);

  // The system's links to an open file (/dev/stdout is /proc/self/fd/1)
  // stand for it: a file the shell opened with >> is added to.
  testutil::WriteFile(dir / "log", "old\n");
  const int fd = open((dir / "log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    ReplacementFile file;
    ASSERT_TRUE(file.CreateOutput("/proc/self/fd/" + std::to_string(fd)));
    ASSERT_TRUE(file.Write("new\n"));
    ASSERT_TRUE(file.Commit(0644));
  }
  close(fd);
  EXPECT_EQ(testutil::ReadFile(dir / "log"), "old\nnew\n");
}

}  // namespace
}  // namespace fileutil
