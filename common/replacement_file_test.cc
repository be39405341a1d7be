// The replacement of a file: all of it or nothing, at a fixed or a unique
// copy name, never through a link planted at the copy's name.
#include "common/replacement_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace fileutil
