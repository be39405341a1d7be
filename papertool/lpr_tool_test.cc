// The LPRng tool's edits of a model's files, run on private copies with a
// stub in place of the CUPS tool that records its argument words.
#include "papertool/lpr_tool.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/testutil.h"

namespace papertool::lprng {
namespace {

// Calls the add and delete operations directly on small model files in a temporary directory and
// compares the results byte for byte. The clock reading is passed in, so whole identifiers can be
// expected here. A shell script takes the place of the CUPS tool: its log shows whether and with
// which words it was started, and its exit status drives the failure cases. A test fills the
// request, runs an operation and then reads the files and the log. The log is appended to, and
// SetUp does not clear it.
const char kFunc[] = "# f\n[SelectionItem]\nMedia={tzS12mm}\n\n[CustomTape]\n";
const char kPaper[] = "tzS12mm:\t70\t353\n";
const char kArea[] = "tzS12mm:\t0.00\t0.00\t28.00\t141.52\n";
const char kRc[] = "[lw12s]\nCopies=1\nMedia=tzS12mm\n";

// The paths in files_ all lie in dir_, so a test may replace or spoil a file freely. SetUp can
// also be called from inside a test to get the starting files and a succeeding stub back.
class LprToolFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.func_path = dir_ / "func";
    files_.paper_inf_path = dir_ / "paperinf";
    files_.rc_path = dir_ / "rc";
    files_.imaging_area_path = dir_ / "ImagingArea";
    files_.cups_tool_path = dir_ / "tzpapertoolcups_lw12s";
    testutil::WriteFile(files_.func_path, kFunc);
    testutil::WriteFile(files_.paper_inf_path, kPaper);
    testutil::WriteFile(files_.imaging_area_path, kArea);
    testutil::WriteFile(files_.rc_path, kRc);
    StubCupsTool(0);
    request_.printer = "My Printer";
    request_.model_code = "lw12s";
  }

  // Every run appends its words, one a line, and "--".
  void StubCupsTool(int status) {
    // printf with '%s\n' writes a word such as "-n" as it is, where echo in some shells would take
    // it for an option. That is why the words can be compared exactly.
    testutil::WriteFile(files_.cups_tool_path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> " +
                                                   (dir_ / "calls") + "; done\necho -- >> " + (dir_ / "calls") +
                                                   "\nexit " + std::to_string(status) + "\n");
    ASSERT_EQ(chmod(files_.cups_tool_path.c_str(), 0755), 0);
  }

  std::string Calls() { return testutil::ReadFile(dir_ / "calls"); }

  // Fills in what the command line "-w 12" leads to for a plain tape: width 10, 70 printable dots
  // and the tape name padded to ten characters. The operations take these values as given.
  void Tape12(const std::string& name, int64_t length) {
    request_.name = name;
    request_.tape_name = "_tzS12mm__";
    request_.width = 10;
    request_.length = length;
    request_.printable_dots = 70;
  }

  testutil::TempDir dir_;
  LprModelFiles files_;
  LprLabelRequest request_;
  int errno_ = 0;
};

TEST_F(LprToolFiles, AddWritesTheExampleLinesAndHandsTheIdentifierOn) {
  Tape12("Test", 50);
  ASSERT_EQ(AddLabelFormat(request_, files_, {10, 0x5F3C}, &errno_), LprResult::kOk);
  // The digits are built from the request and the clock: "Test" has 4 bytes (04), width 10 is 0A,
  // length 50 is 032, and the clock {10, 0x5F3C} adds A and 5F3C.
  const std::string id = "TzL_tzS12mm__040A032A5F3C";
  EXPECT_BYTES_EQ(std::string(kFunc) + id + "/Test\n", testutil::ReadFile(files_.func_path));
  EXPECT_BYTES_EQ(std::string(kPaper) + id + "/Test:\t70\t353\n", testutil::ReadFile(files_.paper_inf_path));
  EXPECT_BYTES_EQ(std::string(kArea) + id + ":\t0.00\t0.00\t28.00\t141.52\n",
                  testutil::ReadFile(files_.imaging_area_path));
  EXPECT_BYTES_EQ(kRc, testutil::ReadFile(files_.rc_path));
  EXPECT_BYTES_EQ("-P\nMy Printer\n-n\nTest\n-w\n10\n-h\n50\n-specid\n" + id + "\n-show\n1\n--\n", Calls());
}

TEST_F(LprToolFiles, EntryFollowsEveryHeaderAndStartsItsOwnLine) {
  // Two headers, the second without a newline at the end of the file. The new entry goes directly
  // below each header, above the older entry, and a newline has to be added first where one is
  // missing.
  testutil::WriteFile(files_.func_path, "[CustomTape]\nTzL_tzS12mm__030A014A0001/Old\n[x]\n[CustomTape]");
  testutil::WriteFile(files_.paper_inf_path, "tzS12mm:\t70\t353");
  testutil::WriteFile(files_.imaging_area_path, "");
  Tape12("New", 20);
  ASSERT_EQ(AddLabelFormat(request_, files_, {1, 2}, &errno_), LprResult::kOk);
  // 20 mm is 014 in hex, and the clock {1, 2} gives 1 and 0002. The same length becomes 141 dots
  // and 56.61 points in the lines below.
  const std::string id = "TzL_tzS12mm__030A01410002";
  EXPECT_BYTES_EQ("[CustomTape]\n" + id + "/New\nTzL_tzS12mm__030A014A0001/Old\n[x]\n[CustomTape]\n" + id + "/New\n",
                  testutil::ReadFile(files_.func_path));
  EXPECT_BYTES_EQ("tzS12mm:\t70\t353\n" + id + "/New:\t70\t141\n", testutil::ReadFile(files_.paper_inf_path));
  EXPECT_BYTES_EQ(id + ":\t0.00\t0.00\t28.00\t56.61\n", testutil::ReadFile(files_.imaging_area_path));

  // Without a header the function file gets nothing; the others still do.
  testutil::WriteFile(files_.func_path, "[SelectionItem]\n");
  ASSERT_EQ(AddLabelFormat(request_, files_, {1, 3}, &errno_), LprResult::kOk);
  EXPECT_EQ(testutil::ReadFile(files_.func_path), "[SelectionItem]\n");
  EXPECT_NE(testutil::ReadFile(files_.paper_inf_path).find("TzL_tzS12mm__030A01410003/New"), std::string::npos);
}

TEST_F(LprToolFiles, DeleteTakesEveryLineOutAndResetsTheSelectedMedia) {
  Tape12("Test", 50);
  ASSERT_EQ(AddLabelFormat(request_, files_, {10, 0x5F3C}, &errno_), LprResult::kOk);
  // Media stands before Copies here, so the check below also shows that the reset changes the line
  // where it stands and does not move it.
  testutil::WriteFile(files_.rc_path, "[lw12s]\nMedia=TzL_tzS12mm__040A032A5F3C\nCopies=1\n");
  ASSERT_EQ(DeleteLabelFormat(request_, files_, &errno_), LprResult::kOk);
  EXPECT_BYTES_EQ(kFunc, testutil::ReadFile(files_.func_path));
  EXPECT_BYTES_EQ(kPaper, testutil::ReadFile(files_.paper_inf_path));
  EXPECT_BYTES_EQ(kArea, testutil::ReadFile(files_.imaging_area_path));
  EXPECT_BYTES_EQ("[lw12s]\nMedia=tzS12mm\nCopies=1\n", testutil::ReadFile(files_.rc_path));
  EXPECT_NE(Calls().find("-P\nMy Printer\n-d\nTest\n-show\n1\n--\n"), std::string::npos);

  // kd-series models fall back to their own default line.
  request_.model_class = ModelClass::kKd250;
  request_.tape_name.clear();
  request_.width = 29;
  request_.length = 90;
  request_.printable_dots = 0;
  ASSERT_EQ(AddLabelFormat(request_, files_, {0, 0}, &errno_), LprResult::kOk);
  const std::string id = "TzL041D05A00000";
  EXPECT_BYTES_EQ(std::string(kPaper) + id + "/Test:\t306\t990\n", testutil::ReadFile(files_.paper_inf_path));
  EXPECT_BYTES_EQ(std::string(kArea) + id + ":\t0.00\t0.00\t0.00\t254.73\n",
                  testutil::ReadFile(files_.imaging_area_path));
  // The selected media is stored under "MediaSize" for this class and falls back to 29X1. The
  // delete picks key and default by the request's model_class, which must match the one used for
  // the add.
  testutil::WriteFile(files_.rc_path, "MediaSize=" + id + "\n");
  ASSERT_EQ(DeleteLabelFormat(request_, files_, &errno_), LprResult::kOk);
  EXPECT_BYTES_EQ("MediaSize=29X1\n", testutil::ReadFile(files_.rc_path));
  EXPECT_BYTES_EQ(kPaper, testutil::ReadFile(files_.paper_inf_path));
}

TEST_F(LprToolFiles, NotFoundAfterTheCupsToolRan) {
  request_.name = "Nothing";
  EXPECT_EQ(DeleteLabelFormat(request_, files_, &errno_), LprResult::kNotFound);
  EXPECT_EQ(Calls(), "-P\nMy Printer\n-d\nNothing\n-show\n1\n--\n");
  // Listed in the function file only: that file is rewritten, then not found.
  testutil::WriteFile(files_.func_path, std::string(kFunc) + "TzL_tzS12mm__040A032A5F3C/Half\n");
  request_.name = "Half";
  // kNotFound does not mean that nothing changed: the function file has lost its entry although
  // the result says the format was not found.
  EXPECT_EQ(DeleteLabelFormat(request_, files_, &errno_), LprResult::kNotFound);
  EXPECT_BYTES_EQ(kFunc, testutil::ReadFile(files_.func_path));
}

TEST_F(LprToolFiles, FailingCupsToolTouchesNoFile) {
  StubCupsTool(1);
  Tape12("Test", 50);
  EXPECT_EQ(AddLabelFormat(request_, files_, {1, 1}, &errno_), LprResult::kCupsToolFailed);
  // "Test" is in none of the files, yet the result is the CUPS failure and not kNotFound, so a
  // failed CUPS step takes precedence.
  EXPECT_EQ(DeleteLabelFormat(request_, files_, &errno_), LprResult::kCupsToolFailed);
  // A tool that cannot be started gives the same result as one that fails.
  files_.cups_tool_path = dir_ / "missing";
  EXPECT_EQ(AddLabelFormat(request_, files_, {1, 1}, &errno_), LprResult::kCupsToolFailed);
  EXPECT_BYTES_EQ(kFunc, testutil::ReadFile(files_.func_path));
  EXPECT_BYTES_EQ(kPaper, testutil::ReadFile(files_.paper_inf_path));
  EXPECT_BYTES_EQ(kArea, testutil::ReadFile(files_.imaging_area_path));
}

TEST_F(LprToolFiles, FileThatCannotBeRewrittenFailsWithItsReasonAndChangesNothing) {
  Tape12("Test", 50);
  // A directory in the place of the paper information file's temporary file makes opening it fail
  // with EISDIR. The function file's edit, already prepared by then, must be dropped again.
  testutil::MakeDirs(files_.paper_inf_path + ".$$$/x");
  EXPECT_EQ(AddLabelFormat(request_, files_, {1, 1}, &errno_), LprResult::kCannotOpen);
  EXPECT_EQ(errno_, EISDIR);
  EXPECT_BYTES_EQ(kFunc, testutil::ReadFile(files_.func_path));
  EXPECT_BYTES_EQ(kPaper, testutil::ReadFile(files_.paper_inf_path));
  EXPECT_FALSE(testutil::FileExists(files_.func_path + ".$$$"));
  EXPECT_FALSE(testutil::FileExists(dir_ / "calls")) << "the CUPS queue was changed";
}

TEST_F(LprToolFiles, ReplaceIsOneEditOrNone) {
  Tape12("Test", 50);
  ASSERT_EQ(AddLabelFormat(request_, files_, {1, 1}, &errno_), LprResult::kOk);
  // This is the identifier the add above made with the clock {1, 1}: the old format is the
  // selected one when it is replaced.
  testutil::WriteFile(files_.rc_path, "[lw12s]\nMedia=TzL_tzS12mm__040A03210001\n");
  const std::string func = testutil::ReadFile(files_.func_path), paper = testutil::ReadFile(files_.paper_inf_path),
                    area = testutil::ReadFile(files_.imaging_area_path), rc = testutil::ReadFile(files_.rc_path);

  // The CUPS queue refuses the change: every file stays as it was.
  StubCupsTool(1);
  Tape12("Test", 80);
  EXPECT_EQ(AddLabelFormat(request_, files_, {2, 2}, &errno_), LprResult::kCupsToolFailed);
  EXPECT_BYTES_EQ(func, testutil::ReadFile(files_.func_path));
  EXPECT_BYTES_EQ(paper, testutil::ReadFile(files_.paper_inf_path));
  EXPECT_BYTES_EQ(area, testutil::ReadFile(files_.imaging_area_path));
  EXPECT_BYTES_EQ(rc, testutil::ReadFile(files_.rc_path));
  for (const std::string& path : {files_.func_path, files_.paper_inf_path, files_.rc_path, files_.imaging_area_path}) {
    EXPECT_FALSE(testutil::FileExists(path + ".$$$")) << path;
  }

  // Accepted: the old format gives way to the new one in every file.
  StubCupsTool(0);
  ASSERT_EQ(AddLabelFormat(request_, files_, {2, 2}, &errno_), LprResult::kOk);
  // 80 mm is 050 in hex, 566 dots and 226.43 points; the clock {2, 2} ends the identifier with 2
  // and 0002.
  const std::string id = "TzL_tzS12mm__040A05020002";
  EXPECT_BYTES_EQ(std::string(kFunc) + id + "/Test\n", testutil::ReadFile(files_.func_path));
  EXPECT_BYTES_EQ(std::string(kPaper) + id + "/Test:\t70\t566\n", testutil::ReadFile(files_.paper_inf_path));
  EXPECT_BYTES_EQ(std::string(kArea) + id + ":\t0.00\t0.00\t28.00\t226.43\n",
                  testutil::ReadFile(files_.imaging_area_path));
  // Replacing takes the old identifier out of the rc file too. The selection goes back to the
  // default tape and does not move to the new format.
  EXPECT_BYTES_EQ("[lw12s]\nMedia=tzS12mm\n", testutil::ReadFile(files_.rc_path));
}

TEST_F(LprToolFiles, WithoutACupsQueueTheFilesAreStillEdited) {
  // The CUPS tool's statuses for "no scheduler" and "no such queue", and a
  // printer name that cannot be a CUPS queue (the CUPS tool is not started).
  struct Case {
    int cups_status;
    std::string printer;
    bool cups_tool_run;
  } cases[] = {{2, "My Printer", true}, {3, "My Printer", true}, {0, "lab/printer", false},
               {0, std::string(1006, 'p'), false}};
  for (const Case& c : cases) {
    SetUp();
    // Has to follow SetUp, which installs a stub with status 0.
    StubCupsTool(c.cups_status);
    request_.printer = c.printer;
    Tape12("Box", 50);
    EXPECT_EQ(AddLabelFormat(request_, files_, {3, 3}, &errno_), LprResult::kOk) << c.cups_status;
    EXPECT_NE(testutil::ReadFile(files_.paper_inf_path).find("/Box:\t70\t353\n"), std::string::npos);
    EXPECT_EQ(DeleteLabelFormat(request_, files_, &errno_), LprResult::kOk);
    EXPECT_BYTES_EQ(kPaper, testutil::ReadFile(files_.paper_inf_path));
    EXPECT_EQ(testutil::FileExists(dir_ / "calls"), c.cups_tool_run) << c.printer.substr(0, 20);
    // SetUp leaves the log in place, and the next case tests whether it exists. Where the stub did
    // not run there is no file, and the failed removal does not matter.
    std::remove((dir_ / "calls").c_str());
  }
}

// The code comes from a table of models and is not just cut from the name: "x_lw4100" gives
// lw4100dx. Display names follow no single spelling rule either, as LWV110ax, LWV150A and LW-12S
// show.
TEST(LprModels, NamesAndDisplayNames) {
  struct Case {
    const char* self;
    const char* code;  // nullptr: none
    int32_t model_class;
    const char* display;
  } cases[] = {
      {"tzpapertoollpr_kd220", "kd220", 0, ""},
      {"tzpapertoollpr_kd350ex", "kd350ex", 2, ""},
      {"/opt/vantrel/lw4100dx/bin/lpd/tzpapertoollpr_lw4100dx", "lw4100dx", 3, "LW-4100DX"},
      {"x_lw4100", "lw4100dx", 3, "LW-4100DX"},
      {"tzpapertoollpr_lwv110ax", "lwv110ax", 3, "LWV110ax"},
      {"tzpapertoollpr_lwv150a", "lwv150a", 3, "LWV150A"},
      {"tzpapertoollpr_lw12s", "lw12s", 3, "LW-12S"},
      {"tzpapertoollpr", nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    const labelimaging::ModelName* model = FindLprModel(c.self);
    if (c.code == nullptr) {
      EXPECT_EQ(model, nullptr) << c.self;
      // Without a model there is nothing to dereference, so the checks below are skipped for this
      // case.
      continue;
    }
    ASSERT_NE(model, nullptr) << c.self;
    EXPECT_EQ(model->code, c.code);
    EXPECT_EQ(static_cast<int32_t>(model->kind), c.model_class);
    EXPECT_EQ(DisplayName(model->code), c.display);
  }
}

}  // namespace
}  // namespace papertool::lprng
