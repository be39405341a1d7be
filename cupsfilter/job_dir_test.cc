// Tests of the job directory, the clean-up after a stopped labelfilter and
// Ghostscript's error lines.
#include "cupsfilter/job_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cupsfilter/job_pipeline.h"
#include "tests/testutil.h"

namespace cupsfilter {
namespace {

// Runs the directory, clean-up and copy functions on real files in temporary directories, then
// checks what is left on disk, including the permission bits. The last test is a plain table over
// GsErrorText, which picks the reportable text out of a Ghostscript output line.
TEST(MakeJobDir, PrivateAndRemovedWithItsContents) {
  testutil::TempDir tmp;
  std::string dir;
  ASSERT_TRUE(MakeJobDir(tmp.path(), &dir));
  EXPECT_TRUE(dir.starts_with(tmp.path() + "/labelcupsfilter-"));
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  // The mask drops the file type but keeps the setuid, setgid and sticky bits, so these must be
  // clear as well.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  testutil::MakeDirs(dir + "/gs/deeper");
  testutil::WriteFile(dir + "/gs/deeper/file", "x");
  testutil::WriteFile(dir + "/job.rc", "x");
  testutil::WriteFile(tmp / "outside", "keep");
  // The link leads out of the job directory; its target must still hold "keep" after the removal.
  ASSERT_EQ(::symlink((tmp / "outside").c_str(), (dir + "/link").c_str()), 0);
  RemoveJobDir(dir);
  EXPECT_FALSE(testutil::FileExists(dir));
  EXPECT_EQ(testutil::ReadFile(tmp / "outside"), "keep");
  // mkdtemp doesn't create missing parent directories.
  EXPECT_FALSE(MakeJobDir(tmp / "missing", &dir));
}

TEST(RemoveSpoolLeftovers, OnlyThatProcessesFiles) {
  testutil::TempDir spool;
  struct Case {
    const char* name;
    bool removed;
  } cases[] = {
      {"tzlw4100dxpagefile_4242_0", true},
      {"tzlw4100dxpagefile_4242_17", true},
      {"tzlw4100dxpagefile_Trim_4242", true},
      {"tzlw4100dxpagefile_42420_0", false},
      {"tzlw4100dxpagefile_424_0", false},
      {"tzlw4100dxpagefile_4242_", false},
      {"tzlw4100dxpagefile_4242_1x", false},
      {"tzlw4100dxpagefile_Trim_42420", false},
      {"Stdsharedlw4100dx2006060601", false},
  };
  // The kept names are near misses: 42420 and 424 share leading digits with 4242, one name has no
  // number at its end and one has a letter after it.
  for (const Case& c : cases) testutil::WriteFile(spool / c.name, "x");
  RemoveSpoolLeftovers(spool.path(), 4242);
  for (const Case& c : cases) EXPECT_EQ(testutil::FileExists(spool / c.name), !c.removed) << c.name;
}

TEST(CopyToPrivateFile, CopiesWholeAndPrivately) {
  testutil::TempDir tmp;
  // Three full 65536-byte buffers hold 196608 bytes, so the copy needs at least four reads. The
  // "b" at 123456 falls in the second block, which would reveal blocks written in the wrong order.
  std::string data(200000, 'a');
  data[123456] = 'b';
  testutil::WriteFile(tmp / "in", data);
  const int fd = ::open((tmp / "in").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(CopyToPrivateFile(fd, tmp / "copy"));
  ::close(fd);
  EXPECT_TRUE(testutil::ReadFile(tmp / "copy") == data);
  struct stat st {};
  ASSERT_EQ(::stat((tmp / "copy").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_FALSE(CopyToPrivateFile(0, tmp / "copy"));  // never over an existing file
}

TEST(GsErrorText, Table) {
  struct Case {
    const char* line;
    const char* text;
  } cases[] = {
      {"Error: /undefined in garbage", "Error: /undefined in garbage"},
      {"   **** Error: Couldn't initialise file.", "Error: Couldn't initialise file."},
      {"   **** Error:  page 1 has an invalid xref\r", "Error:  page 1 has an invalid xref"},
      {"               Output may be incorrect.", ""},
      {"GPL Ghostscript 10.00.0: Unrecoverable error, exit code 1", ""},
      {"", ""},
  };
  // Leading stars and blanks and the trailing carriage return go; a line without "Error:" gives an
  // empty text.
  for (const Case& c : cases) EXPECT_EQ(GsErrorText(c.line), c.text) << c.line;
}

}  // namespace
}  // namespace cupsfilter
