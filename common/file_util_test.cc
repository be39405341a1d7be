// File helpers: whole writes and fresh files that never follow a link.
#include "common/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace fileutil {
namespace {

// Real files, links and devices in temporary folders exercise the creation helpers and the read
// and write loops. The creation tests place a file or link at the name first, then check both the
// result and that the link's target kept its text. The transfer tests check complete transfers,
// end of file and failing descriptors.
TEST(CreateFreshFileTest, ReplacesWhateverStandsAtTheName) {
  testutil::TempDir dir;
  const std::string canary = dir / "canary", path = dir / "fresh";
  testutil::WriteFile(canary, "canary\n");

  // A symbolic link at the name is removed, not followed.
  ASSERT_EQ(symlink(canary.c_str(), path.c_str()), 0);
  UniqueFd fd(CreateFreshFile(path.c_str(), O_WRONLY, 0600));
  ASSERT_TRUE(fd.valid());
  ASSERT_TRUE(WriteAll(fd.get(), "new"));
  ASSERT_TRUE(fd.Close());
  EXPECT_EQ(testutil::ReadFile(canary), "canary\n");
  EXPECT_EQ(testutil::ReadFile(path), "new");
  struct stat st;
  // lstat looks at the name itself, so a link left in place would show up as a link and fail the
  // regular file check.
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // An existing file is replaced by a new, empty one.
  UniqueFd again(CreateFreshFile(path.c_str(), O_RDWR, 0600));
  ASSERT_TRUE(again.valid());
  // The earlier text "new" is gone because the name now belongs to another file, not because the
  // old one was truncated.
  EXPECT_EQ(testutil::ReadFile(path), "");
}

TEST(CreatePrivateFileTest, NeverTakesAnExistingNameOrFollowsALink) {
  testutil::TempDir dir;
  const std::string path = dir / "private";
  UniqueFd fd(CreatePrivateFile(path.c_str(), O_WRONLY));
  ASSERT_TRUE(fd.valid());
  struct stat st;
  ASSERT_EQ(fstat(fd.get(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The first descriptor is still open, but it is the existing name that makes O_EXCL fail.
  EXPECT_EQ(CreatePrivateFile(path.c_str(), O_WRONLY), -1);
  EXPECT_EQ(errno, EEXIST);
  const std::string victim = dir / "victim", link = dir / "link";
  testutil::WriteFile(victim, "victim\n");
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  // O_EXCL refuses a link at the name whether or not its target exists.
  EXPECT_EQ(CreatePrivateFile(link.c_str(), O_WRONLY), -1);
  EXPECT_EQ(testutil::ReadFile(victim), "victim\n");
  // Relative to a directory.
  UniqueFd dir_fd(open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // An O_PATH descriptor cannot read the directory, but it is enough as the starting point for
  // openat.
  UniqueFd in_dir(CreatePrivateFile("relative", O_RDWR, dir_fd.get()));
  EXPECT_TRUE(in_dir.valid());
  EXPECT_TRUE(testutil::FileExists(dir / "relative"));
}

TEST(CreateFreshFileTest, FailsWhereNothingCanBeCreated) {
  // The unlink fails with ENOENT, which is passed over, so the -1 comes from the open that
  // follows.
  EXPECT_EQ(CreateFreshFile("/nonexistent-dir/x", O_WRONLY, 0600), -1);
}

TEST(WriteAllTest, WritesEverythingOrFails) {
  testutil::TempDir dir;
  UniqueFd fd(::open((dir / "f").c_str(), O_WRONLY | O_CREAT, 0600));
  const std::string big(1 << 20, 'z');
  ASSERT_TRUE(WriteAll(fd.get(), big));
  EXPECT_EQ(testutil::ReadFile(dir / "f"), big);

  UniqueFd full(::open("/dev/full", O_WRONLY));
  ASSERT_TRUE(full.valid());
  EXPECT_FALSE(WriteAll(full.get(), "x"));
  // Descriptor -1 makes write fail at once with EBADF, which is not retried.
  EXPECT_FALSE(WriteAll(-1, "x"));
}

TEST(ReadFullTest, ReadsUpToEndOfFile) {
  testutil::TempDir dir;
  testutil::WriteFile(dir / "f", "abcdef");
  UniqueFd fd(::open((dir / "f").c_str(), O_RDONLY));
  char buf[16];
  EXPECT_EQ(ReadFull(fd.get(), buf, 4), 4);
  // Of the six bytes, four are consumed, so a request for 16 gives the remaining 2; the next call
  // starts at end of file and gives 0, distinct from -1 for an error.
  EXPECT_EQ(ReadFull(fd.get(), buf, 16), 2);
  EXPECT_EQ(ReadFull(fd.get(), buf, 16), 0);
  EXPECT_EQ(ReadFull(-1, buf, 1), -1);
}

}  // namespace
}  // namespace fileutil
