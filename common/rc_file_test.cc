// The rc file: reading, writing, and setting single values.
#include "common/rc_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/debug_log.h"
#include "common/report.h"
#include "tests/testutil.h"

namespace tzstore {
namespace {

// Checks the rc file functions against real files in a temporary directory, looking at the record,
// standard error, the debug log and the bytes written. Load writes a given text and reads it into
// info_, which the tests then inspect or save again. The expected text here is a record of default
// settings under one printer name; the save test changes its one differing value before comparing.
// The last test saves in a child process, where the file size can be limited without touching the
// test program.
const char kDefaults[] =
    "[lw4100dx]\n"
    "Collate=OFF\nCopies=1\nChain=OFF\nBrightness=0\nContrast=0\nHalftone=ErrorDiffusion\nNoCut=ON\n"
    "TrimTape=OFF\nAutoTypeCut=OFF\nMirror=OFF\nResolution=180\nMargin=0\nMedia=tzS9mm\n";

// Gives each test its own directory, record and debug log. TearDown turns the log path off while
// dir_ still exists, since members are destroyed after it.
class RcFileTest : public testing::Test {
 protected:
  void SetUp() override {
    InitRcInfo(&info_);
    path_ = dir_ / "tzrc";
    log_ = dir_ / "log";
    SetDebugLogPath(log_.c_str());
  }
  void TearDown() override { SetDebugLogPath(nullptr); }

  // Captures standard error even when the caller does not ask for it. The record is not reset
  // here, so a second Load in one test works on what the first one left.
  StoreError Load(const std::string& content, std::string* err = nullptr) {
    testutil::WriteFile(path_, content);
    testing::internal::CaptureStderr();
    StoreError rc = LoadRcFile(path_.c_str(), &info_);
    std::string captured = testing::internal::GetCapturedStderr();
    if (err != nullptr) *err = captured;
    return rc;
  }

  testutil::TempDir dir_;
  std::string path_, log_;
  RcInfo info_;
};

// Each case needs the name left in the record as well as the result, because a header is stored as
// soon as it is read. "second header" therefore fails and still leaves "abc".
TEST_F(RcFileTest, HeaderRules) {
  struct Case {
    const char* name;
    std::string content;
    StoreError result;
    const char* printer;  // printer_name afterwards
  };
  const Case cases[] = {
      {"31 characters", "[" + std::string(31, 'p') + "]\n", StoreError::kNone, "ppppppppppppppppppppppppppppppp"},
      {"32 characters", "[" + std::string(32, 'p') + "]\n", StoreError::kInvalidPrinterName, "start"},
      {"empty name", "[]\n", StoreError::kInvalidPrinterName, "start"},
      {"lone bracket", "[\n", StoreError::kInvalidPrinterName, "start"},
      {"no closing bracket", "[abc\nCopies=2\n", StoreError::kNone, "abc"},
      {"blanks removed", " [ my printer ] \n", StoreError::kNone, "myprinter"},
      {"entry before header", "Copies=2\n[abc]\n", StoreError::kInvalidPrinterName, "start"},
      {"second header", "[abc]\n[abc]\n", StoreError::kInvalidPrinterName, "abc"},
      {"only comments", "# x\n\n   \n#[abc]\n", StoreError::kNone, "start"},
  };
  for (const Case& c : cases) {
    InitRcInfo(&info_);
    // A marker: finding "start" afterwards proves that the load never stored a name.
    std::strcpy(info_.printer_name, "start");
    std::string err;
    EXPECT_EQ(Load(c.content, &err), c.result) << c.name;
    EXPECT_STREQ(info_.printer_name, c.printer) << c.name;
    EXPECT_EQ(err, c.result == StoreError::kNone ? "" : "Error: invalid printer name at rc-file !!\n") << c.name;
  }
}

TEST_F(RcFileTest, EntryValues) {
  // Several keys come twice to show that entries are applied in file order: Copies is 7 first, and
  // the later "x" makes it 0.
  ASSERT_EQ(Load("[p]\nHalftone=Dither\nCopies = 7 \nBrightness=-12\nMedia=tzS12mm\nNoCut=OFF\n"
                 "Halftone=Nonsense\nChain=ON\r\nMargin=5\r\nUnknown=1\nno equals\nContrast=70000\n"
                 "Copies=x\nResolution=720\nResolution=360\n"),
            StoreError::kNone);
  const Param* p = info_.param_list;
  EXPECT_EQ(p[kParamHalftone].index, 2);  // nonsense later entry left it alone
  EXPECT_EQ(p[kParamCopies].value, 0);    // no digits read as 0
  EXPECT_EQ(p[kParamBrightness].value, -12);
  EXPECT_EQ(p[kParamMedia].index, 3);
  EXPECT_EQ(p[kParamNoCut].index, 0);
  EXPECT_EQ(p[kParamChain].index, 0);        // "ON\r" names no item
  EXPECT_EQ(p[kParamMargin].value, 5);       // digits still read
  // 70000 - 65536 = 4464; the unchecked path stores the number without comparing it with min and
  // max.
  EXPECT_EQ(p[kParamContrast].value, 4464);  // low 16 bits
  EXPECT_EQ(p[kParamResolution].index, 1);
  EXPECT_STREQ(info_.custom_media, "");
}

TEST_F(RcFileTest, CustomMediaAndDebugLog) {
  ASSERT_EQ(Load("[p]\nMedia=TzL_tzS12mm__040A032A5F3C\nCopies=3\nMargin=-2\n"), StoreError::kNone);
  EXPECT_EQ(info_.param_list[kParamMedia].index, -1);
  EXPECT_STREQ(info_.custom_media, "TzL_tzS12mm__040A032A5F3C");
  // The indexes count the table from 0, so Copies is 1 and Margin is 11. Both ranges are 0 to 0,
  // yet 3 and -2 are stored because loading does not check. The Media entry leaves no line, as
  // SelectParamItem does not log.
  EXPECT_EQ(testutil::ReadFile(log_),
            "SetNumericalParam: check(0) index(1) val(3) min(0) max(0) nResult(0)\n"
            "SetNumericalParam: check(0) index(11) val(-2) min(0) max(0) nResult(0)\n");

  // The value is cut, not refused: 511 characters and the terminator fill custom_media.
  ASSERT_EQ(Load("[p]\nMedia=" + std::string(600, 'm') + "\n"), StoreError::kNone);
  EXPECT_EQ(std::string(info_.custom_media), std::string(511, 'm'));
}

TEST_F(RcFileTest, MissingFile) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadRcFile((dir_ / "none").c_str(), &info_), StoreError::kCannotOpenFile);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: " + (dir_ / "none") + " :cannot open file !!\n");
}

TEST_F(RcFileTest, SetNumericalParamChecksRange) {
  // The range is set by hand so that both edges, 1 and 99, and their neighbours 0 and 100 can be
  // tried.
  info_.param_list[kParamCopies].min = 1;
  info_.param_list[kParamCopies].max = 99;
  const SetResult kOut = SetResult::kOutOfRange, kSet = SetResult::kSet;
  const std::pair<const char*, SetResult> cases[] = {
      {"0", kOut}, {"1", kSet}, {"99", kSet}, {"100", kOut}, {"-5", kOut}};
  for (auto [text, result] : cases) {
    // 42 equals none of the numbers tried, so a refused number that was stored all the same would
    // show.
    info_.param_list[kParamCopies].value = 42;
    EXPECT_EQ(SetNumericalParam(kParamCopies, text, &info_, true), result) << text;
    EXPECT_EQ(info_.param_list[kParamCopies].value, result == kSet ? std::atoi(text) : 42) << text;
  }
  EXPECT_EQ(SetNumericalParam(kParamCopies, "100", &info_, false), SetResult::kSet);
  EXPECT_EQ(info_.param_list[kParamCopies].value, 100);
  const std::string log = testutil::ReadFile(log_);
  // The log holds the number that was parsed, even when it was refused and the value stayed 42.
  EXPECT_NE(log.find("SetNumericalParam: check(1) index(1) val(0) min(1) max(99) nResult(-3)\n"), std::string::npos);
  EXPECT_NE(log.find("SetNumericalParam: check(0) index(1) val(100) min(1) max(99) nResult(0)\n"), std::string::npos);
}

TEST_F(RcFileTest, SelectParamItemResults) {
  Param& half = info_.param_list[kParamHalftone];
  // Enables "Binary" alone by hand; "Dither", the item after it, stays disabled and serves for the
  // refusal below.
  half.enabled[1] = true;
  EXPECT_EQ(SelectParamItem(kParamHalftone, "Binary", &info_, true), SetResult::kSet);
  EXPECT_EQ(half.index, 1);
  // Names are compared with case, and a failed match keeps the selection at 1.
  EXPECT_EQ(SelectParamItem(kParamHalftone, "binary", &info_, true), SetResult::kNoSuchItem);
  EXPECT_EQ(half.index, 1);
  EXPECT_EQ(SelectParamItem(kParamHalftone, "Dither", &info_, true), SetResult::kNotEnabled);
  EXPECT_EQ(half.index, -1);
  // The same item that was just refused is accepted once the enabled flag is not consulted.
  EXPECT_EQ(SelectParamItem(kParamHalftone, "Dither", &info_, false), SetResult::kSet);
  EXPECT_EQ(half.index, 2);
  EXPECT_EQ(SelectParamItem(kParamCopies, "1", &info_, false), SetResult::kNoSuchItem);
}

TEST_F(RcFileTest, SaveWritesFourteenLinesAndKeepsNoBackup) {
  testutil::WriteFile(path_, "# a comment\n[lw4100dx]\nCopies=2\nFoo=bar\n");
  ASSERT_EQ(LoadRcFile(path_.c_str(), &info_), StoreError::kNone);
  ASSERT_EQ(SaveRcFile(path_.c_str(), &info_, nullptr), StoreError::kNone);
  std::string expected = kDefaults;
  // Copies is the one setting the file changed. The comment and the unknown key Foo are not in the
  // record, so saving drops them.
  expected.replace(expected.find("Copies=1"), 8, "Copies=2");
  EXPECT_EQ(testutil::ReadFile(path_), expected);
  EXPECT_FALSE(testutil::FileExists(path_ + ".old"));
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // The exact mode is expected whatever the umask, because the copy gets it through fchmod.
  EXPECT_EQ(st.st_mode & 07777, 0666u);

  // Round trip of changed values, a negative number and a Media override.
  info_.param_list[kParamBrightness].value = -20;
  info_.param_list[kParamMirror].index = 1;
  ASSERT_EQ(SaveRcFile(path_.c_str(), &info_, "TzL_tzS12mm__040A032A5F3C"), StoreError::kNone);
  const std::string text = testutil::ReadFile(path_);
  EXPECT_NE(text.find("\nBrightness=-20\n"), std::string::npos);
  EXPECT_NE(text.find("\nMedia=TzL_tzS12mm__040A032A5F3C\n"), std::string::npos);
  // A fresh record, so the values checked below can only have come from the file.
  RcInfo again;
  InitRcInfo(&again);
  ASSERT_EQ(LoadRcFile(path_.c_str(), &again), StoreError::kNone);
  EXPECT_EQ(again.param_list[kParamBrightness].value, -20);
  EXPECT_EQ(again.param_list[kParamMirror].index, 1);
  EXPECT_STREQ(again.custom_media, "TzL_tzS12mm__040A032A5F3C");
  // One header line and thirteen settings.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 14);
}

// A write that fails part way (here: the file size limit) leaves the old rc
// file byte for byte, reports code 1 with the path and leaves no stray file.
TEST_F(RcFileTest, FailedSaveKeepsTheOldFile) {
  const std::string old = "# keep me\n[old]\nCopies=5\n";
  testutil::WriteFile(path_, old);
  std::strcpy(info_.printer_name, "new");

  const std::string err_path = dir_ / "stderr";
  // The limit set below applies to the whole process, and lowering the hard limit cannot be undone
  // without privilege, so a child takes it.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::freopen(err_path.c_str(), "w", stderr);
    // By default this signal would kill the child at the limit; ignored, it lets the write fail
    // with an error that SaveRcFile can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {100, 100};  // room for the message, not for the file
    setrlimit(RLIMIT_FSIZE, &limit);
    int rc = ExitStatus(SaveRcFile(path_.c_str(), &info_, nullptr));
    std::fflush(stderr);
    // Leaves at once, without running the fixture's destructors in the child, and carries the
    // result to the parent as the exit status.
    _exit(rc);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), ExitStatus(StoreError::kCannotOpenFile));
  EXPECT_EQ(testutil::ReadFile(err_path), "Error: " + path_ + " :cannot open file !!\n");
  EXPECT_EQ(testutil::ReadFile(path_), old);
  // The unfinished copy would stand in this directory under the rc file's name plus a suffix, so
  // any further entry is a leftover.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    const std::string name = e.path().filename();
    EXPECT_TRUE(name == "tzrc" || name == "stderr") << "stray file " << name;
  }
}

}  // namespace
}  // namespace tzstore
