// Tests of the command line parsing, the copy replay file's creation and
// a job whose sheets cannot start.
#include "filter/job.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/report.h"
#include "filter/job_record.h"
#include "filter/job_settings.h"
#include "filter/replay_file.h"
#include "tests/testutil.h"

namespace labelfilter {
namespace {

// Checks the filter from its command line to its exit status. The fixture's Parse runs
// ParseArguments on a list of words and keeps both the filled record and the text written to
// standard error, so tests can compare code and message together. The CreateTempFile tests cover
// where the replay file is made and how it is named, and the last test runs a whole job whose
// spool directory does not exist.
class ParseArgumentsTest : public ::testing::Test {
 protected:
  tzstore::StoreError Parse(std::vector<std::string> words) {
    // ParseArguments starts at argv[1], so a program name must come first. It goes in before the
    // pointers are collected, since an insertion can move the strings they point to.
    words.insert(words.begin(), "labelfilter");
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    args_ = JobArgs();
    ::testing::internal::CaptureStderr();
    const tzstore::StoreError rc = ParseArguments(static_cast<int>(argv.size()), argv.data(), &args_);
    err_ = ::testing::internal::GetCapturedStderr();
    return rc;
  }

  testutil::TempDir dir_;
  JobArgs args_;
  std::string err_;
};

TEST_F(ParseArgumentsTest, SpoolerCommandLine) {
  // The value "cat" keeps the output on descriptor 1 instead of opening a file of that name, and
  // with no input file named the pages come from descriptor 0.
  EXPECT_EQ(Parse({"-P", "lw", "-pi", "/p/pi", "-rc", "/p/rc", "-out", "cat"}), tzstore::StoreError::kNone);
  EXPECT_EQ(args_.printer_name, "lw");
  EXPECT_EQ(args_.paperinf_path, "/p/pi");
  EXPECT_EQ(args_.rc_path, "/p/rc");
  EXPECT_EQ(args_.input_fd, 0);
  EXPECT_EQ(args_.output_fd, 1);
  EXPECT_FALSE(args_.serial);
  EXPECT_EQ(err_, "");
}

TEST_F(ParseArgumentsTest, LaterSwitchWinsAndPortSerial) {
  EXPECT_EQ(Parse({"-rc", "a", "-pi", "b", "-rc", "c", "-port", "SERIAL"}), tzstore::StoreError::kNone);
  EXPECT_EQ(args_.rc_path, "c");
  EXPECT_TRUE(args_.serial);
  // The port value is compared with case, so lower-case "serial" is accepted but leaves the flag
  // false.
  EXPECT_EQ(Parse({"-rc", "a", "-pi", "b", "-port", "serial"}), tzstore::StoreError::kNone);
  EXPECT_FALSE(args_.serial);
}

TEST_F(ParseArgumentsTest, Errors) {
  const std::string file = dir_ / "input";
  // This file must exist: if it could not be opened, the row with two input files would fail there
  // and never reach the word "second".
  testutil::WriteFile(file, "x");
  struct Case {
    std::vector<std::string> words;
    tzstore::StoreError rc;
    std::string err;
  };
  // The first two rows lack one of the two required settings files, which is noticed only after
  // the last word, so the message names no word. The next three end in a switch without its value.
  // The last two fail in open; creating the output file does not create its directory "no".
  const Case cases[] = {
      {{"-pi", "a"}, tzstore::StoreError::kInvalidOption, "Error: invalid option !!\n"},
      {{"-rc", "a"}, tzstore::StoreError::kInvalidOption, "Error: invalid option !!\n"},
      {{"-pi", "a", "-rc"}, tzstore::StoreError::kInvalidOption, "Error: -rc :invalid option !!\n"},
      {{"-pi", "a", "-rc", "b", "-out"}, tzstore::StoreError::kInvalidOption, "Error: -out :invalid option !!\n"},
      {{"-pi", "a", "-rc", "b", "-port"}, tzstore::StoreError::kInvalidOption, "Error: -port :invalid option !!\n"},
      {{"-pi", "a", "-rc", "b", file, "second"},
       tzstore::StoreError::kInvalidOption,
       "Error: second :invalid option !!\n"},
      {{"-pi", "a", "-rc", "b", dir_ / "none"},
       tzstore::StoreError::kCannotOpenFile,
       "Error: " + (dir_ / "none") + " :cannot open file !!\n"},
      {{"-pi", "a", "-rc", "b", "-out", dir_ / "no/dir"},
       tzstore::StoreError::kCannotOpenFile,
       "Error: " + (dir_ / "no/dir") + " :cannot open file !!\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse(c.words), c.rc) << c.err;
    EXPECT_EQ(err_, c.err);
  }
}

TEST_F(ParseArgumentsTest, InputAndOutputFiles) {
  const std::string in = dir_ / "in", out = dir_ / "out";
  testutil::WriteFile(in, "pages");
  testutil::WriteFile(out, "old");
  // The input file may stand between switches, as any word that is neither a switch nor a switch's
  // value is taken as the input.
  ASSERT_EQ(Parse({"-pi", "a", "-rc", "b", in, "-out", out}), tzstore::StoreError::kNone);
  EXPECT_NE(args_.input_fd, 0);
  EXPECT_NE(args_.output_fd, 1);
  char buf[8] = {};
  EXPECT_EQ(::read(args_.input_fd, buf, sizeof buf), 5);
  EXPECT_EQ(testutil::ReadFile(out), "");  // emptied at once
}

TEST(CreateTempFileTest, NameAndModeInTmpdir) {
  testutil::TempDir dir;
  ::setenv("TMPDIR", dir.path().c_str(), 1);
  char path[kPathSize];
  // The default directory does not exist, so success already shows that TMPDIR was preferred.
  const int fd = CreateTempFile("/nonexistent", path, sizeof path);
  ::unsetenv("TMPDIR");
  ASSERT_GE(fd, 0);
  const std::string name(path);
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  ASSERT_EQ(name.rfind(dir.path() + "/", 0), 0u) << name;
  const std::string base = name.substr(dir.path().size() + 1);
  EXPECT_EQ(base.size(), 13u) << base;
  EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos) << base;
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  ::close(fd);
}

TEST(CreateTempFileTest, DefaultDirectoryWithoutTmpdirAndFailure) {
  testutil::TempDir dir;
  ::unsetenv("TMPDIR");
  char path[kPathSize];
  int fd = CreateTempFile(dir.path().c_str(), path, sizeof path);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(std::string(path).rfind(dir.path() + "/", 0), 0u);
  ::close(fd);
  ::setenv("TMPDIR", "", 1);
  // An empty TMPDIR counts as not set; the file goes to the default directory, not to the root.
  fd = CreateTempFile(dir.path().c_str(), path, sizeof path);
  ::unsetenv("TMPDIR");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(std::string(path).rfind(dir.path() + "/", 0), 0u);
  ::close(fd);
  fd = CreateTempFile((dir / "missing").c_str(), path, sizeof path);
  EXPECT_EQ(fd, -1);
}

TEST(CreateTempFileTest, PathCutToBufferSize) {
  testutil::TempDir dir;
  ::unsetenv("TMPDIR");
  // Room for the directory, the slash and one digit: the name is cut to
  // that and the file is still made inside the directory.
  std::vector<char> path(dir.path().size() + 4);
  const int fd = CreateTempFile(dir.path().c_str(), path.data(), path.size());
  ASSERT_GE(fd, 0);
  ::close(fd);
  // The slash and one digit make two characters beyond the directory. With the terminator that
  // uses three of the four extra bytes.
  EXPECT_EQ(std::strlen(path.data()), dir.path().size() + 2);
  EXPECT_TRUE(testutil::FileExists(path.data()));
}

// A spool directory where no file can be made: no sheet starts, nothing is
// delivered, and the job must not be reported as printed.
TEST(RunJobTest, SheetsThatCannotStartFailTheJob) {
  testutil::TempDir dir;
  // Collate is off by default, so two copies mean two sheets for the one page.
  testutil::WriteFile(dir / "rc", "[p]\nCopies=2\nMedia=tzS12mm\n");
  testutil::WriteFile(dir / "pi", "tzS12mm:\t70\t4\n");
  testutil::WriteFile(dir / "in", "P6\n70 4\n255\n" + std::string(70 * 4 * 3, '\0'));
  // The output is opened below without O_CREAT, so it has to exist already.
  testutil::WriteFile(dir / "out", "");

  Job job;
  // The input, settings and temporary directory are all usable; StartSheet is the step that fails.
  job.spool_dir = dir / "missing";
  job.default_temp_dir = dir.path();
  job.args.rc_path = dir / "rc";
  job.args.paperinf_path = dir / "pi";
  job.args.input_file.Reset(::open((dir / "in").c_str(), O_RDONLY));
  job.args.input_fd = job.args.input_file.get();
  job.args.output_file.Reset(::open((dir / "out").c_str(), O_WRONLY));
  job.args.output_fd = job.args.output_file.get();
  ASSERT_EQ(LoadJobSettings(job.args, &job.settings, &job.rc), tzstore::StoreError::kNone);

  ::testing::internal::CaptureStderr();
  // The first sheet fails to start, so both copies are abandoned and sheets_not_started becomes 2
  // - 0 = 2. That is why the start failure is reported once, not twice. The malformed header then
  // ends the page loop without the termination path; delivery succeeds with nothing to send, and
  // the count of missing sheets turns the exit status into 1.
  const int rc = RunJob(&job);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(err,
            "ERROR: Send command failed.\nERROR: Initializing printer for new job failed.\n"
            // the page's pixels were never read, so the next header meets them
            "Error: error occurred at print phase !!\n"
            "ERROR: Not every page could be printed.\n");
  EXPECT_EQ(testutil::ReadFile(dir / "out"), "");
}

}  // namespace
}  // namespace labelfilter
