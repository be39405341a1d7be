// Bad input for the settings tool and the two label format tools, as tables:
// hostile option values and names (line ends, colons, path parts, huge
// values), missing, malformed and unreadable files, and a full disk while
// the rc, PPD and model files are rewritten. Each row gives the exit
// status, the message, and that the files are as they were (nothing lost,
// nothing half-written) or were rewritten as asked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/model_paths.h"
#include "fixed_paths.h"
#include "fuzz/hostile_kit.h"
#include "tests/testutil.h"

namespace {

// Goes into each fixedpaths call that takes a model. The section header in RcWithPrinter and the
// program names given to Run, such as "labelsettings_lw4100dx", spell the same code out, so all of
// them change together.
constexpr char kModel[] = "lw4100dx";

// Media leaves out tzS24mm, which is what makes item_not_enabled a prohibited choice and not an
// unknown one. Copies runs from 1 to 99, so -5 and 99999999999 both fall outside it. The last line
// is a custom tape named Shelf, the name that the delete rows of the LPR table use.
const std::string kFuncFile =
    "[SelectionItem]\nCollate={OFF,ON}\nCopies={\"1~99\"}\nHalftone={ErrorDiffusion,Binary}\n"
    "Media={tzS9mm,tzS12mm,tzS18mm}\n[CustomTape]\nTzL_tzS12mm__050C01E3A1B2/Shelf\n";

// Renames the printer section of the stock rc text. The 10 is the length of "[lw4100dx]", eight
// characters and two brackets. If the header were absent, find would give npos and replace would
// throw std::out_of_range.
std::string RcWithPrinter(const std::string& printer) {
  std::string rc = hostile::RcText();
  return rc.replace(rc.find("[lw4100dx]"), 10, "[" + printer + "]");
}

// The model's files under the private root, as a map from path to text.
using Files = std::map<std::string, std::string>;

// Reads back the paths of the given map, so the result equals the argument exactly when each file
// still holds its text. A lost file shows as "<missing>" in the comparison. Files that were added
// don't show here; the directory listing is for those.
Files ReadAll(const Files& files) {
  Files now;
  for (const auto& [path, text] : files) now[path] = testutil::FileExists(path) ? testutil::ReadFile(path) : "<missing>";
  return now;
}

std::string InfDir() {
  const std::string rc = fixedpaths::RcFilePath(kModel);
  return rc.substr(0, rc.rfind('/'));
}

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!hostile::HavePrivateRoot()) GTEST_SKIP() << "needs a build with a private root (LABEL_ROOT_PREFIX)";
    hostile::MakeFixedDirs();
    // Emptied first, so that the listings compared later hold nothing but what the test itself and
    // the tool put there.
    testutil::RemoveTree(InfDir());
    testutil::MakeDirs(InfDir());
  }
  void TearDown() override { testutil::RemoveTree(InfDir()); }

  // Runs a tool under its installed name (which carries the model code).
  testutil::RunResult Run(const char* path, const std::string& name, const std::vector<std::string>& args,
                          bool full_disk, const std::vector<std::string>& env = {}) {
    // The binary's path and argv[0] are separate: the same binary can be run under a name that
    // carries the model code.
    std::vector<std::string> argv = {name};
    argv.insert(argv.end(), args.begin(), args.end());
    // Both ways of running end in the same result type, so the tests check a full-disk row with
    // the same lines as the others.
    if (full_disk) {
      const hostile::LimitedRun r = hostile::RunOnFullDisk(path, argv, env);
      return {r.status, r.out, r.err};
    }
    return testutil::RunProgram(path, argv, {"", env, ""});
  }
  testutil::TempDir dir_;
};

// ---------------------------------------------------------------- labelsettings

struct SettingsRow {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::vector<std::string> args;  // after the program name
  std::string func;               // "<missing>": no function file
  std::string rc;                 // "<missing>": no rc file
  bool full_disk;
  int status;
  // Searched for as a substring, so the empty text of the rows that succeed matches whatever was
  // printed.
  std::string message;  // on standard error
  bool rewritten;       // the rc file was rewritten (else: byte for byte as it was)
};

// Long enough to overrun a fixed buffer, yet below the 128 KiB that Linux allows for a single
// argument, so exec still accepts it.
const std::string kLong(100000, 'x');

// The rc file is made of Key=value lines, so a value copied into it raw could add entries:
// "tzS12mm\nMedia=tzS24mm" would become two Media lines. The printer name with slashes does the
// same for paths. The two rows marked as rewritten show that CRLF line ends and a very long
// comment line are still accepted.
std::vector<SettingsRow> SettingsRows() {
  const std::string rc = RcWithPrinter("BADQ");
  std::string crlf = rc;
  // After a replacement "at" points to the new '\r', so the step of 2 passes the '\n' behind it.
  // In "a\nb" the match is at 1, the text becomes "a\r\nb" and the search goes on at 3. A step of
  // 1 would find the same '\n' again and never end.
  for (size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) crlf.replace(at, 1, "\r\n");
  return {
      {"media_with_newline", {"-P", "BADQ", "-media", "tzS12mm\nMedia=tzS24mm"}, kFuncFile, rc, false, 2,
       "Error: -media tzS12mm\nMedia=tzS24mm :invalid option !!", false},
      {"media_with_colon", {"-P", "BADQ", "-media", "tzS12mm:"}, kFuncFile, rc, false, 2, ":invalid option !!", false},
      {"media_100000", {"-P", "BADQ", "-media", kLong}, kFuncFile, rc, false, 2, ":invalid option !!", false},
      {"custom_tape_name_with_newline", {"-P", "BADQ", "-media", "Shelf\n"}, kFuncFile, rc, false, 2,
       ":invalid option !!", false},
      {"switch_with_newline", {"-P", "BADQ", "-co\npy", "3"}, kFuncFile, rc, false, 2, ":invalid option !!", false},
      {"copies_beyond_32_bits", {"-P", "BADQ", "-copy", "99999999999"}, kFuncFile, rc, false, 12,
       ":out of setting range !!", false},
      {"copies_negative", {"-P", "BADQ", "-copy", "-5"}, kFuncFile, rc, false, 12, ":out of setting range !!", false},
      {"item_not_enabled", {"-P", "BADQ", "-media", "tzS24mm"}, kFuncFile, rc, false, 11,
       ":prohibited item is selected !!", false},
      {"rcfile_path_2000", {"-P", "BADQ", "-rcfile", "/" + std::string(1999, 'r'), "-copy", "3"}, kFuncFile, rc, false,
       2, "Error: -rcfile :invalid option !!", false},
      {"func_missing", {"-P", "BADQ", "-copy", "3"}, "<missing>", rc, false, 1, ":cannot open file !!", false},
      {"rc_missing", {"-P", "BADQ", "-copy", "3"}, kFuncFile, "<missing>", false, 1, ":cannot open file !!", false},
      {"rc_entry_before_header", {"-P", "BADQ", "-copy", "3"}, kFuncFile, "Copies=2\n" + rc, false, 5,
       "Error: invalid printer name at rc-file !!", false},
      {"rc_printer_name_with_slash", {"-P", "BADQ", "-copy", "3"}, kFuncFile, RcWithPrinter("a/../../x"), false, 1,
       "_rcname :cannot open file !!", false},
      {"rc_crlf", {"-P", "BADQ", "-copy", "3"}, kFuncFile, crlf, false, 0, "", true},
      {"func_line_100000", {"-P", "BADQ", "-copy", "3"}, "#" + kLong + "\n" + kFuncFile, rc, false, 0, "", true},
      {"full_disk", {"-P", "BADQ", "-copy", "3"}, kFuncFile, rc, true, 1, ":cannot open file !!", false},
  };
}

class SettingsBadInput : public ToolTest, public ::testing::WithParamInterface<SettingsRow> {};

TEST_P(SettingsBadInput, StatusMessageAndRcFile) {
  const SettingsRow& row = GetParam();
  const std::string func = fixedpaths::FuncFilePath(kModel), rc = fixedpaths::RcFilePath(kModel);
  if (row.func != "<missing>") testutil::WriteFile(func, row.func);
  if (row.rc != "<missing>") testutil::WriteFile(rc, row.rc);
  // Taken after the row's files are written and before the tool runs. A file that the row leaves
  // out is therefore absent here too, and the later comparison fails if the tool creates it.
  const std::vector<std::string> before = hostile::ListDir(InfDir());

  const testutil::RunResult r = Run(LABELSETTINGS_PATH, "labelsettings_lw4100dx", row.args, row.full_disk);
  EXPECT_EQ(r.status, row.status) << r.out << r.err;
  EXPECT_NE(r.err.find(row.message), std::string::npos) << "no \"" << row.message << "\" in\n" << r.err;
  // Sanitizer reports go to standard error, where one could otherwise pass unnoticed beside the
  // expected message.
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  // Nothing half-written: no temporary copy is left beside the files.
  EXPECT_EQ(hostile::ListDir(InfDir()), before);
  if (row.rc == "<missing>") return;
  const std::string now = testutil::ReadFile(rc);
  if (!row.rewritten) {
    EXPECT_BYTES_EQ(row.rc, now);
  } else {
    size_t lines = 0;
    for (char c : now) lines += c == '\n';
    // Counting line ends catches entries that were lost, doubled or cut off in the rewrite, which
    // the search for Copies alone would not.
    EXPECT_EQ(lines, 14u) << now;
    EXPECT_EQ(now.find('\r'), std::string::npos);
    // The line ends on both sides make this match a whole line: "Copies=30" would not pass.
    EXPECT_NE(now.find("\nCopies=3\n"), std::string::npos) << now;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsBadInput, ::testing::ValuesIn(SettingsRows()),
                         [](const auto& info) { return std::string(info.param.name); });

// A directory takes the place of the unreadable file, because reading it fails even for root, whom
// permission bits do not stop. The function file is valid, so the failure can be put down to the
// rc path, and the whole of standard error is compared.
TEST_F(ToolTest, SettingsUnreadableRcFileIsNotReplacedByDefaults) {
  testutil::WriteFile(fixedpaths::FuncFilePath(kModel), kFuncFile);
  const std::string rc_dir = dir_ / "rc-is-a-directory";
  testutil::MakeDirs(rc_dir);
  const testutil::RunResult r =
      Run(LABELSETTINGS_PATH, "labelsettings_lw4100dx", {"-P", "BADQ", "-rcfile", rc_dir, "-copy", "3"}, false);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "Error: " + rc_dir + " :cannot open file !!\n");
}

// ---------------------------------------------------------------- tzpapertoolcups

struct CupsRow {
  const char* name;
  std::vector<std::string> args;
  bool full_disk;
  int status;
  std::string out;  // part of standard output
};

// Refused arguments print the usage and still exit with 0, so the status alone does not tell a
// refusal from success; the output and the untouched files do. NOQ fails because the test writes a
// PPD for BADQ alone. "File too large" is the system's text for EFBIG, the error for passing a
// file size limit.
std::vector<CupsRow> CupsRows() {
  const std::string usage = "Usage: tzpapertoolcups -P Printer Name";
  return {
      {"name_with_newline", {"-P", "BADQ", "-n", "a\n*PageSize x", "-w", "12", "-h", "50"}, false, 0, usage},
      {"name_with_colon", {"-P", "BADQ", "-n", "a:b", "-w", "12", "-h", "50"}, false, 0, usage},
      {"name_33_characters", {"-P", "BADQ", "-n", std::string(33, 'n'), "-w", "12", "-h", "50"}, false, 0, usage},
      {"name_100000", {"-P", "BADQ", "-n", kLong, "-w", "12", "-h", "50"}, false, 0, usage},
      {"delete_name_with_newline", {"-P", "BADQ", "-d", "a\nb"}, false, 0, usage},
      {"specid_with_path", {"-P", "BADQ", "-n", "ok", "-w", "12", "-h", "50", "-specid", "../../x"}, false, 0, usage},
      {"specid_with_blank", {"-P", "BADQ", "-n", "ok", "-w", "12", "-h", "50", "-specid", "TzL a"}, false, 0, usage},
      {"specid_with_newline", {"-P", "BADQ", "-n", "ok", "-w", "12", "-h", "50", "-specid", "TzL\n"}, false, 0, usage},
      {"printer_with_newline", {"-P", "BADQ\n", "-n", "ok", "-w", "12", "-h", "50"}, false, 0, usage},
      {"printer_with_path", {"-P", "../../../../tmp/BADQ", "-n", "ok", "-w", "12", "-h", "50"}, false, 0, usage},
      {"width_0", {"-P", "BADQ", "-n", "ok", "-w", "0", "-h", "50"}, false, 0, usage},
      {"width_256", {"-P", "BADQ", "-n", "ok", "-w", "256", "-h", "50"}, false, 0, usage},
      {"width_beyond_64_bits", {"-P", "BADQ", "-n", "ok", "-w", "99999999999999999999999", "-h", "50"}, false, 0, usage},
      {"ppd_missing", {"-P", "NOQ", "-n", "ok", "-w", "12", "-h", "50"}, false, 1, "No such file or directory"},
      {"full_disk", {"-P", "BADQ", "-n", "ok", "-w", "12", "-h", "50"}, true, 1, "File too large"},
  };
}

class CupsBadInput : public ToolTest, public ::testing::WithParamInterface<CupsRow> {};

TEST_P(CupsBadInput, StatusMessageAndPpd) {
  // The test overwrites BADQ.ppd in this directory, so it stops here when that is the system's
  // own.
  if (std::string(fixedpaths::kCupsPpdDir) == "/etc/cups/ppd") GTEST_SKIP() << "needs a private root";
  const CupsRow& row = GetParam();
  const std::string ppd = fixedpaths::PpdFilePath("BADQ");
  testutil::MakeDirs(fixedpaths::kCupsPpdDir);
  testutil::WriteFile(ppd, testutil::ReadFile(PAPERTOOL_TESTDATA "/tape_queue.ppd"));
  ::unlink(fixedpaths::TmpPpdCopyPath().c_str());
  const std::string before = testutil::ReadFile(ppd);

  // No scheduler answers there: nothing can reach the machine's own queues.
  // A stub lpstat vouches for the queue so that the tool goes on to its
  // files.
  const std::string stubs = dir_ / "stubs";
  testutil::MakeDirs(stubs);
  testutil::WriteFile(stubs + "/lpstat", "#!/bin/sh\nexit 0\n");
  // Without the execute bit a PATH search would pass over the stub and find the machine's own
  // lpstat.
  ASSERT_EQ(::chmod((stubs + "/lpstat").c_str(), 0755), 0);
  const char* path = getenv("PATH");
  // The stub directory comes first in PATH to win over an installed lpstat. HOME points to the
  // scratch directory, which keeps the user's own CUPS client settings out of the run.
  const std::vector<std::string> env = {"CUPS_SERVER=" + (dir_ / "no-scheduler.sock"), "HOME=" + dir_.path(),
                                        "PATH=" + stubs + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
  const testutil::RunResult r = Run(TZPAPERTOOLCUPS_PATH, "tzpapertoolcups_lw4100dx", row.args, row.full_disk, env);
  EXPECT_EQ(r.status, row.status) << r.out << r.err;
  EXPECT_NE(r.out.find(row.out), std::string::npos) << "no \"" << row.out << "\" in\n" << r.out;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_BYTES_EQ(before, testutil::ReadFile(ppd));
  if (row.status == 0) {
    // Refused before anything was written.
    EXPECT_FALSE(testutil::FileExists(fixedpaths::TmpPpdCopyPath()));
  }
  // Looks for a PPD that a printer name with path parts, as in printer_with_path, could have put
  // outside the PPD directory.
  EXPECT_FALSE(testutil::FileExists(std::string(fixedpaths::kTmpDir) + "/BADQ.ppd"));
}

INSTANTIATE_TEST_SUITE_P(Rows, CupsBadInput, ::testing::ValuesIn(CupsRows()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- tzpapertoollpr

#ifdef TZPAPERTOOLLPR_PATH

struct LprRow {
  const char* name;
  std::vector<std::string> args;
  bool full_disk;
  int status;
  // False in each row: bad arguments and a full disk must both end the run before the CUPS tool is
  // called.
  bool cups_tool_started;
};

// Entries of the paper file look like "tzS12mm:\t70\t300", so the name "a:\t1\t2" would read as a
// complete entry of its own, and "a\nTzL" would begin a second line. As with the CUPS tool, a
// refusal exits with 0.
std::vector<LprRow> LprRows() {
  return {
      {"name_with_newline", {"-P", "BADQ", "-n", "a\nTzL", "-w", "12", "-h", "50"}, false, 0, false},
      {"name_with_colon", {"-P", "BADQ", "-n", "a:\t1\t2", "-w", "12", "-h", "50"}, false, 0, false},
      {"name_100000", {"-P", "BADQ", "-n", kLong, "-w", "12", "-h", "50"}, false, 0, false},
      {"delete_name_with_newline", {"-P", "BADQ", "-d", "Shelf\n"}, false, 0, false},
      {"width_0", {"-P", "BADQ", "-n", "ok", "-w", "0", "-h", "50"}, false, 0, false},
      // The files are prepared before the CUPS queue is touched.
      {"full_disk_add", {"-P", "BADQ", "-n", "ok", "-w", "12", "-h", "50"}, true, 255, false},
      {"full_disk_delete", {"-P", "BADQ", "-d", "Shelf"}, true, 255, false},
  };
}

class LprBadInput : public ToolTest, public ::testing::WithParamInterface<LprRow> {};

TEST_P(LprBadInput, StatusAndModelFiles) {
  const LprRow& row = GetParam();
  // The custom tape stands in three of these files. A delete that fails halfway on the full disk
  // would leave them disagreeing, which comparing the whole map reveals.
  Files files = {
      {fixedpaths::FuncFilePath(kModel), kFuncFile},
      {fixedpaths::PaperInfPath(kModel), "tzS12mm:\t70\t300\nTzL_tzS12mm__050C01E3A1B2/Shelf:\t70\t353\n"},
      {fixedpaths::ImagingAreaPath(kModel), "TzL_tzS12mm__050C01E3A1B2:\t0.00\t0.00\t28.00\t141.52\n"},
      {fixedpaths::RcFilePath(kModel), RcWithPrinter("BADQ")},
  };
  for (const auto& [path, text] : files) testutil::WriteFile(path, text);
  // The CUPS tool is a stub that notes it was started; the LPRng tool's own
  // file work is what the rows look at.
  const std::string cups_tool = fixedpaths::CupsToolPath(kModel);
  const std::string started = dir_ / "cups-tool-started";
  testutil::MakeDirs(cups_tool.substr(0, cups_tool.rfind('/')));
  ::unlink(cups_tool.c_str());  // never write through what another test left there
  testutil::WriteFile(cups_tool, "#!/bin/sh\necho \"$@\" > '" + started + "'\nexit 0\n");
  // If the stub could not be executed, its marker would be missing even when the tool tried to
  // start it, and the check on "started" would pass for the wrong reason.
  ASSERT_EQ(::chmod(cups_tool.c_str(), 0755), 0);
  const std::vector<std::string> before = hostile::ListDir(InfDir());

  const testutil::RunResult r = Run(TZPAPERTOOLLPR_PATH, "tzpapertoollpr_lw4100dx", row.args, row.full_disk);
  EXPECT_EQ(r.status, row.status) << r.out << r.err;
  if (row.status == 0) {
    EXPECT_NE(r.out.find("Usage: tzpapertoollpr"), std::string::npos) << r.out;
  }
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(testutil::FileExists(started), row.cups_tool_started);
  // Nothing lost, nothing half-written, no "%s.$$$" copy left.
  EXPECT_EQ(ReadAll(files), files);
  // ReadAll looks at the four known paths; a leftover copy under another name shows up here.
  EXPECT_EQ(hostile::ListDir(InfDir()), before);
  testutil::RemoveTree(cups_tool.substr(0, cups_tool.rfind('/')));
}

INSTANTIATE_TEST_SUITE_P(Rows, LprBadInput, ::testing::ValuesIn(LprRows()),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

}  // namespace
