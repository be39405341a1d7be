// A job's private folder: made fresh with mode 0700, removed whole with
// links removed as links, never followed.
#include "common/private_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "tests/testutil.h"

namespace fileutil {
namespace {

TEST(PrivateDir, MadeFreshAndRemovedWholeWithoutFollowingLinks) {
  testutil::TempDir parent;
  const std::string outside = parent / "outside";
  testutil::MakeDirs(outside);
  testutil::WriteFile(outside + "/canary", "kept");
  std::string path;
  {
    PrivateDir dir;
    ASSERT_TRUE(dir.Make(parent.path(), "job-")) << std::strerror(errno);
    path = dir.path();
    EXPECT_TRUE(path.starts_with(parent / "job-"));
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // What a document could leave: files, folders, links out of it.
    testutil::MakeDirs(path + "/a/b");
    testutil::WriteFile(path + "/a/b/file", "x");
    ASSERT_EQ(::symlink(outside.c_str(), (path + "/link-to-folder").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/canary").c_str(), (path + "/a/link-to-file").c_str()), 0);
    PrivateDir second;
    ASSERT_TRUE(second.Make(parent.path(), "job-"));
    EXPECT_NE(second.path(), path);
  }
  EXPECT_FALSE(testutil::FileExists(path));
  EXPECT_EQ(testutil::ReadFile(outside + "/canary"), "kept");
  EXPECT_TRUE(testutil::FileExists(outside));
}

TEST(PrivateDir, AParentThatIsNoFolderFails) {
  PrivateDir dir;
  errno = 0;
  EXPECT_FALSE(dir.Make("/nonexistent/folder", "job-"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(dir.valid());
  dir.Remove();  // nothing to remove
}

}  // namespace
}  // namespace fileutil
