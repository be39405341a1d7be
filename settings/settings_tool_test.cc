// Tests of the settings tool's logic, run in-process on files in a private
// temporary directory: model codes, argument rules, the choice of the rc
// file, the rc name file and how refused options leave the files.
#include "settings/settings_tool.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/testutil.h"

namespace settingstool {
namespace {

using testutil::FileExists;
using testutil::ReadFile;
using testutil::WriteFile;

constexpr char kFuncFile[] =
    "# function file of the test model\n"
    "[SelectionItem]\n"
    "Collate = {OFF,ON}\n"
    "Copies = {\"1~99\"}\n"
    "Chain = {OFF,ON}\n"
    "Halftone = {ErrorDiffusion,Binary}\n"
    "Media = {tzS9mm,tzS12mm,tzHS18mm}\n"
    "[CustomTape]\n"
    "TzL_tzS12mm__050C01E3A1B2/Shelf\n";

constexpr char kShelfId[] = "TzL_tzS12mm__050C01E3A1B2";

constexpr char kRcFile[] =
    "# settings of the test queue\n"
    "[testq]\n"
    "Copies=3\n"
    "Media=tzS12mm\n";

// The rc file as the tool writes it for the test queue: the given Copies and
// Media, every other setting at its default.
std::string WrittenRc(const std::string& copies, const std::string& media) {
  return "[testq]\nCollate=OFF\nCopies=" + copies +
         "\nChain=OFF\nBrightness=0\nContrast=0\nHalftone=ErrorDiffusion\nNoCut=ON\nTrimTape=OFF\n"
         "AutoTypeCut=OFF\nMirror=OFF\nResolution=180\nMargin=0\nMedia=" +
         media + "\n";
}

class SettingsToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(func_path_, kFuncFile);
    WriteFile(rc_path_, kRcFile);
  }

  ToolPaths Paths() const {
    const std::string dir = dir_.path();
    return ToolPaths{func_path_, rc_path_,
                     [dir](std::string_view name) { return dir + "/lprng_" + std::string(name) + "_rcname"; }};
  }

  // Runs the tool for model lw4100dx with "-P testq" and `options`, or with
  // exactly `args` when `raw` is set; collects standard output.
  int Run(const std::vector<std::string>& args, bool raw = false) {
    std::vector<std::string> all = {"labelsettings_lw4100dx"};
    if (!raw) all.insert(all.end(), {"-P", "testq"});
    all.insert(all.end(), args.begin(), args.end());
    std::vector<const char*> argv;
    for (const std::string& a : all) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    char* buf = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buf, &size);
    EXPECT_NE(out, nullptr);
    int status = RunSettingsTool("lw4100dx", static_cast<int>(all.size()), argv.data(), Paths(), out);
    std::fclose(out);
    out_.assign(buf, size);
    std::free(buf);
    return status;
  }

  testutil::TempDir dir_;
  const std::string func_path_ = dir_ / "tzlw4100dxfunc";
  const std::string rc_path_ = dir_ / "tzlw4100dxrc";
  const std::string rc_name_path_ = dir_ / "lprng_testq_rcname";
  std::string out_;
};

TEST(FindModelCodeTest, FirstCodeInTableOrderAnywhereInTheName) {
  struct Case {
    const char* invocation;
    const char* model;  // nullptr: none
  } cases[] = {
      {"labelsettings_lw4100dx", "lw4100dx"},
      {"/usr/local/bin/lwv150a_settings", "lwv150a"},
      {"lwv100-kd220", "kd220"},  // kd220 comes first in the table
      {"tool_lwv110ax", "lwv110ax"},
      {"lw12s", "lw12s"},
      {"kd350e", nullptr},
      {"LW4100DX", nullptr},  // codes are compared case-sensitively
      {"labelsettings", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const char* got = FindModelCode(c.invocation);
    if (c.model == nullptr) {
      EXPECT_EQ(got, nullptr) << c.invocation;
    } else {
      ASSERT_NE(got, nullptr) << c.invocation;
      EXPECT_STREQ(got, c.model) << c.invocation;
    }
  }
}

TEST_F(SettingsToolTest, ArgumentCountRules) {
  struct Case {
    std::vector<std::string> args;  // after the invocation name
    int status;
  } cases[] = {
      {{"-P"}, 2},
      {{"-Q", "testq"}, 2},
      {{"-P", "testq", "-copy"}, 2},
      {{"-P", "testq", "-copy", "2", "-chain"}, 2},
      {{"-Q", "testq", "-copy", "2"}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args, true), c.status) << c.args.size() << " arguments";
    EXPECT_EQ(out_, "");
    EXPECT_BYTES_EQ(kRcFile, ReadFile(rc_path_));
    EXPECT_FALSE(FileExists(rc_name_path_));
  }
}

TEST_F(SettingsToolTest, MissingOrMalformedFilesStopTheRun) {
  struct Case {
    const char* func;  // nullptr: no function file
    const char* rc;    // nullptr: no rc file
    int status;
  } cases[] = {
      {nullptr, kRcFile, 1},
      {kFuncFile, nullptr, 1},
      {kFuncFile, "Copies=2\n[testq]\n", 5},
      {kFuncFile, "[testq]\n[testq]\n", 5},
  };
  for (const Case& c : cases) {
    ::unlink(func_path_.c_str());
    ::unlink(rc_path_.c_str());
    if (c.func != nullptr) WriteFile(func_path_, c.func);
    if (c.rc != nullptr) WriteFile(rc_path_, c.rc);
    EXPECT_EQ(Run({"-copy", "2"}), c.status);
    EXPECT_FALSE(FileExists(rc_name_path_));
    if (c.rc != nullptr) EXPECT_BYTES_EQ(c.rc, ReadFile(rc_path_));
  }
}

TEST_F(SettingsToolTest, LastRcfilePairWins) {
  const std::string first = dir_ / "first_rc", second = dir_ / "second_rc";
  WriteFile(first, kRcFile);
  WriteFile(second, kRcFile);
  ASSERT_EQ(Run({"-rcfile", first, "-copy", "7", "-rcfile", second}), 0);
  EXPECT_BYTES_EQ(kRcFile, ReadFile(first));
  EXPECT_BYTES_EQ(kRcFile, ReadFile(rc_path_));
  EXPECT_BYTES_EQ(WrittenRc("7", "tzS12mm"), ReadFile(second));
  EXPECT_BYTES_EQ(second, ReadFile(rc_name_path_));
}

TEST_F(SettingsToolTest, OverlongRcfilePathIsRefusedBeforeAnythingIsWritten) {
  const std::string longest(kPathSize - 1, 'x');  // fits the buffer, but names no file
  EXPECT_EQ(Run({"-rcfile", longest + "y", "-copy", "7"}), 2);
  EXPECT_BYTES_EQ(kRcFile, ReadFile(rc_path_));
  EXPECT_FALSE(FileExists(rc_name_path_));
  // One character shorter the path is taken, and only opening it fails.
  EXPECT_EQ(Run({"-rcfile", longest, "-copy", "7"}), 1);
}

TEST_F(SettingsToolTest, RefusedOptionLeavesRcFileAsItWas) {
  EXPECT_EQ(Run({"-copy", "5", "-half", "Dither", "-chain", "ON"}), 11);
  EXPECT_BYTES_EQ(kRcFile, ReadFile(rc_path_));
  // The rc name file is written before the options are tried.
  EXPECT_BYTES_EQ(rc_path_, ReadFile(rc_name_path_));
}

TEST_F(SettingsToolTest, LaterSwitchForTheSameParameterWinsAndNoBackupRemains) {
  ASSERT_EQ(Run({"-copy", "5", "-copy", "9", "-media", "tzS9mm"}), 0);
  EXPECT_BYTES_EQ(WrittenRc("9", "tzS9mm"), ReadFile(rc_path_));
  // Neither a backup nor a half-written copy is left beside the rc file.
  std::set<std::string> names;
  DIR* d = ::opendir(dir_.path().c_str());
  ASSERT_NE(d, nullptr);
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] != '.') names.insert(e->d_name);
  }
  ::closedir(d);
  EXPECT_EQ(names, (std::set<std::string>{"lprng_testq_rcname", "tzlw4100dxfunc", "tzlw4100dxrc"}));
}

TEST_F(SettingsToolTest, NumericalParameterWithoutRangeAcceptsOnlyZero) {
  EXPECT_EQ(Run({"-cont", "1"}), 12);
  EXPECT_EQ(Run({"-cont", "-1"}), 12);
  EXPECT_EQ(Run({"-cont", "0", "-copy", "99"}), 0);
  EXPECT_BYTES_EQ(WrittenRc("99", "tzS12mm"), ReadFile(rc_path_));
}

TEST_F(SettingsToolTest, MediaOfTheRcFileIsKeptOrFallsBack) {
  struct Case {
    std::string media_read;
    std::string media_written;
  } cases[] = {
      {kShelfId, kShelfId},                         // a known custom tape stays chosen
      {"TzL_tzS24mm__04180323FFFF", "tzHS18mm"},    // a format deleted since
      {"tzS12mm", "tzS12mm"},
  };
  for (const Case& c : cases) {
    WriteFile(rc_path_, "[testq]\nCopies=3\nMedia=" + c.media_read + "\n");
    ASSERT_EQ(Run({"-copy", "4"}), 0) << c.media_read;
    EXPECT_BYTES_EQ(WrittenRc("4", c.media_written), ReadFile(rc_path_));
  }
}

TEST_F(SettingsToolTest, RcNameFileReplacesWhatStandsAtItsNameWithoutFollowingIt) {
  const std::string victim = dir_ / "victim";
  WriteFile(victim, "untouched");
  ASSERT_EQ(::symlink(victim.c_str(), rc_name_path_.c_str()), 0);
  ASSERT_EQ(Run({"-copy", "2"}), 0);
  EXPECT_BYTES_EQ("untouched", ReadFile(victim));
  struct stat st {};
  ASSERT_EQ(::lstat(rc_name_path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0777u);
  EXPECT_BYTES_EQ(rc_path_, ReadFile(rc_name_path_));
}

TEST_F(SettingsToolTest, PrinterNameWithSlashCannotSteerTheRcNameFile) {
  // With "lprng_.." present the name would lead to <dir>/testq_rcname.
  testutil::MakeDirs(dir_ / "lprng_..");
  WriteFile(rc_path_, "[../testq]\nCopies=3\n");
  EXPECT_EQ(Run({"-copy", "2"}), 1);
  EXPECT_FALSE(FileExists(dir_ / "testq_rcname"));
  EXPECT_BYTES_EQ("[../testq]\nCopies=3\n", ReadFile(rc_path_));
}

}  // namespace
}  // namespace settingstool
