// tzpapertoollpr run as installed for the model lw12s under the build's
// private root: usage and failure statuses with a stand-in CUPS tool, then the
// real CUPS tool against a private scheduler, and the formats it adds used
// by labelsettings and labelfilter.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <span>

#include "common/model_paths.h"
#include "fixed_paths.h"
#include "imaging/stream_decoder.h"
#include "tests/cups_scheduler.h"
#include "tests/testutil.h"

namespace {

// Runs the installed label format tool as a separate process and checks its exit status, its
// printed text and the bytes it leaves in the model's four files. The fixture puts known copies of
// those files in place, and a test then puts either a recording shell script or a link to the
// built CUPS tool at the path where the tool looks for its helper. Tests with the script read back
// the words it was given; tests with the real helper also look at the queue's PPD or print through
// the settings tool and the filter. The helper must be in place before a run that should succeed,
// since a missing one ends it with status 255.
constexpr char kModel[] = "lw12s";
constexpr char kSelf[] = "tzpapertoollpr_lw12s";
constexpr char kQueue[] = "LW12S";
const std::string kFixtures = PAPERTOOL_TESTDATA "/lw12s";


// The text is compared byte for byte, odd spellings and spacing included, so a change to the
// tool's help has to be made here in the same way.
std::string Usage() {
  return "===========================\n"
         " LPRng Paper Size Tool (v 0.2)\n"
         " Usage: tzpapertoollpr_xxxx -P Printer Name [-n add a Lable Format Name (<=32 bytes) -w Media "
         "Width(unit:mm) -h Media Height(unit:mm)]/[-d delete Lable Format Name]\n"
         " **Label width is  3.5mm,6mm,9mm,12mm,18mm,24mm,36mm and Height is between 4mm and 1000mm(HS tape max "
         "is 500mm)\n"
         " For example:\n"
         " 1. Add a new Label Format with \"New Label Format\" name and 12mm width and 50mm length:\n"
         "\t\"tzpapertoollpr_lw12s -P LW-12S -n New\\ Label Namw (\"HS\" contain name means heat srink tube "
         "ex.HS12mmx50mm)\\ Format -w 12 -h 50\" [enter]\n\n"
         " 2. Remove the Label Format with \"New Label Format\" name:\n"
         "\t\"tzpapertoollpr_lw12s -P LW-12S -d New\\ Label\\ Format\" [enter]\n\n"
         "===========================\n";
}

// The identifier of the line of `text` that ends with "/<name>\n".
std::string IdBefore(const std::string& text, const std::string& name) {
  // The slash and the newline pin both ends of the name, so looking for "Box" does not stop at an
  // entry named "My Box". A name that is not listed gives an empty string, which the callers'
  // checks on the identifier then reject.
  size_t end = text.find("/" + name + "\n");
  if (end == std::string::npos) return "";
  size_t start = text.rfind('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, end - start);
}

// An empty string counts as a failure, so an identifier that lacks its digits does not pass.
bool IsUpperHex(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// gtest builds a new fixture object per test, so the work directory, the call log and the
// scheduler start afresh. The model files and the helper path are fixed places shared by these
// tests, which therefore must not run side by side.
class LprToolE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so in a build without a private root the fixture files are
    // not written over an installed model's files and the test body does not run.
    if (std::string(fixedpaths::kVantrelDir) == "/opt/vantrel") {
      GTEST_SKIP() << "needs a build with a private root (LABEL_ROOT_PREFIX)";
    }
    testutil::FreshModelDirs(kModel);
    for (const std::string& path : ModelFiles()) {
      // The part from the last slash on is the file's own name, so a fixture must be stored under
      // the same name as the installed file it replaces.
      testutil::WriteFile(path, testutil::ReadFile(kFixtures + path.substr(path.rfind('/'))));
    }
  }

  // RealCupsTool links to the build's tool: nothing after this test may
  // write through it.
  void TearDown() override { unlink(fixedpaths::CupsToolPath(kModel).c_str()); }

  static std::vector<std::string> ModelFiles() {
    return {fixedpaths::FuncFilePath(kModel), fixedpaths::PaperInfPath(kModel), fixedpaths::RcFilePath(kModel),
            fixedpaths::ImagingAreaPath(kModel)};
  }
  static std::string Fixture(const std::string& path) {
    return testutil::ReadFile(kFixtures + path.substr(path.rfind('/')));
  }
  void ExpectFilesUntouched() {
    for (const std::string& path : ModelFiles()) EXPECT_BYTES_EQ(Fixture(path), testutil::ReadFile(path));
  }

  // A stand-in CUPS tool that records its words ("--" ends a run).
  void StubCupsTool(int status) {
    const std::string path = fixedpaths::CupsToolPath(kModel);
    // The path may still be the link made by RealCupsTool. Writing without unlinking first would
    // follow it and overwrite the built tool.
    unlink(path.c_str());
    // The log is appended to, so a test that wants the words of one run must unlink it beforehand.
    // Even a run without words leaves a "--" line, so a log that does not exist proves the helper
    // was not started.
    testutil::WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> " + calls_ +
                                  "; done\necho -- >> " + calls_ + "\nexit " + std::to_string(status) + "\n");
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  void RealCupsTool() {
    const std::string path = fixedpaths::CupsToolPath(kModel);
    unlink(path.c_str());
    ASSERT_EQ(symlink(TZPAPERTOOLCUPS_PATH, path.c_str()), 0);
  }
  std::string Calls() { return testutil::ReadFile(calls_); }

  testutil::RunResult Tool(const std::vector<std::string>& args) {
    // The tool takes its model from argv[0], so it is started from the build path but under the
    // name it has when installed for this model.
    std::vector<std::string> argv = {kSelf};
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::RunOptions options;
    options.env = scheduler_.Env();
    return testutil::RunProgram(TZPAPERTOOLLPR_PATH, argv, options);
  }

  testutil::TempDir work_;
  // Members are initialised in the order they are declared, so work_ has to stay above calls_,
  // which is built from its path.
  const std::string calls_ = work_ / "calls";
  testutil::CupsScheduler scheduler_{std::string(fixedpaths::kTmpDir) + "/private-cupsd",
                                     testutil::ParentDir(fixedpaths::kCupsPpdDir)};
};

// Wrong arguments are not reported through the exit status: the tool prints the usage and ends
// with 0. The printed text and the missing call log are therefore what tells these runs from good
// ones.
TEST_F(LprToolE2e, ArgumentErrorsShowTheUsageAndRunNothing) {
  StubCupsTool(0);
  // The cases cover a missing value, missing or clashing options, an unknown option, numbers out
  // of range and words that are empty, too long or hold forbidden characters. A name may have 32
  // bytes, so 33 is refused. A newline or a colon in a name would break the "identifier/name:"
  // lines of the paper information file. A length of -3 is an error, while a small positive one is
  // raised to the minimum, as WidthAndLengthRules shows.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-P", "Q", "-d"},
      {"-P", "Q"},
      {"-n", "x", "-w", "12", "-h", "50"},
      {"-P", "Q", "-n", "x", "-d", "x", "-w", "12", "-h", "50"},
      {"-P", "Q", "-n", "x", "-w", "12"},
      {"-P", "Q", "-n", "x", "-h", "50"},
      {"-P", "Q", "-x", "y"},
      {"-P", "Q", "-n", "x", "-w", "25", "-h", "50"},
      {"-P", "Q", "-n", "x", "-w", "36", "-h", "50"},
      {"-P", "Q", "-n", "HS", "-w", "25", "-h", "50"},
      {"-P", "Q", "-n", "x", "-w", "0", "-h", "50"},
      {"-P", "Q", "-n", "x", "-w", "12", "-h", "-3"},
      {"-P", "", "-d", "x"},
      {"-P", std::string(1025, 'p'), "-d", "x"},
      {"-P", "Q", "-d", std::string(33, 'n')},
      {"-P", "Q", "-d", "two\nlines"},
      {"-P", "Q", "-d", "a:b"},
      {"-P", "Q\x1b", "-d", "x"},
      {"-P", "Q", "-w", std::string(33, '1'), "-h", "5", "-n", "x"},
  };
  for (const auto& args : cases) {
    testutil::RunResult r = Tool(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES_EQ(Usage(), r.out);
  }
  EXPECT_FALSE(testutil::FileExists(calls_));
  ExpectFilesUntouched();

  // Without a model in argv[0] the tool stops before it looks at the options: these are well
  // formed, yet the answer is the message about the name, again with status 0.
  testutil::RunResult r = testutil::RunProgram(TZPAPERTOOLLPR_PATH, {"tzpapertoollpr", "-P", "Q", "-d", "x"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "tzpapertoollpr is invalid.\n\n");
}

// Lengths are held between 4 and 1000 mm, or 500 mm for HS names. The expected dots fit a factor
// between 7.075 and 7.076 a millimetre with the fraction cut off: 4 gives 28, 50 gives 353 and
// 1000 gives 7075. A width between two tapes is mapped to one of them: 10 becomes the 12 mm tape,
// 3 and 5 the 3.5 mm one.
TEST_F(LprToolE2e, WidthAndLengthRules) {
  StubCupsTool(0);
  struct Case {
    std::vector<std::string> args;
    const char* words;  // what the CUPS tool gets after the name, before the identifier
    const char* tape;
    // Options take effect in the order given. "-n HS12" before "-w 12" selects the HS tape with
    // width 9 and 66 dots; the same words with the name last give the plain tape with width 10 and
    // 70 dots. The match on HS ignores case, as "hs long" shows.
    const char* paper;  // paper information values
  } cases[] = {
      {{"-n", "Tape", "-w", "12", "-h", "50"}, "-w\n10\n-h\n50\n", "_tzS12mm__", "70\t353"},
      {{"-n", "HS12", "-w", "12", "-h", "50"}, "-w\n9\n-h\n50\n", "_tzHS12mm_", "66\t353"},
      {{"-w", "12", "-h", "50", "-n", "HS12"}, "-w\n10\n-h\n50\n", "_tzS12mm__", "70\t353"},
      {{"-Printer", "Q", "-n", "W10", "-w", "10", "-h", "50"}, "-w\n10\n-h\n50\n", "_tzS12mm__", "70\t353"},
      {{"-n", "W3", "-w", "3", "-h", "50"}, "-w\n2\n-h\n50\n", "_tzS3.5mm_", "24\t353"},
      {{"-n", "W5", "-w", "5", "-h", "50"}, "-w\n2\n-h\n50\n", "_tzS3.5mm_", "24\t353"},
      {{"-n", "Dot", "-w", "3.5", "-h", "50"}, "-w\n2\n-h\n50\n", "_tzS3.5mm_", "24\t353"},
      {{"-n", "Short", "-w", "24", "-h", "2"}, "-w\n22\n-h\n4\n", "_tzS24mm__", "128\t28"},
      {{"-n", "Long", "-w", "18", "-h", "1500"}, "-w\n16\n-h\n1000\n", "_tzS18mm__", "112\t7075"},
      {{"-n", "hs long", "-w", "6", "-h", "600"}, "-w\n4\n-h\n500\n", "_tzHS6mm__", "28\t3537"},
  };
  for (const Case& c : cases) {
    // The stub appends, so without this the exact comparison of the log below would also see the
    // words of earlier cases.
    unlink(calls_.c_str());
    std::vector<std::string> args = {"-P", "Q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testutil::RunResult r = Tool(args);
    ASSERT_EQ(r.status, 0) << c.words << r.out;
    std::string name;
    for (size_t i = 0; i + 1 < c.args.size(); ++i) {
      if (c.args[i] == "-n") name = c.args[i + 1];
    }
    const std::string calls = Calls();
    size_t at = calls.find("-specid\n");
    ASSERT_NE(at, std::string::npos) << calls;
    // "-specid" and its newline are 8 characters, so at + 8 is where the identifier starts. It
    // holds clock digits and cannot be known beforehand, so it is read from the log and then
    // checked by its form.
    const std::string id = calls.substr(at + 8, calls.find('\n', at + 8) - at - 8);
    EXPECT_BYTES_EQ("-P\nQ\n-n\n" + name + "\n" + c.words + "-specid\n" + id + "\n-show\n1\n--\n", calls);
    EXPECT_EQ(id.size(), 25u);
    // An identifier is "TzL", a tape name padded to ten characters and twelve hex digits: 3 + 10 +
    // 12 = 25, so the tape name starts at 3 and the digits at 13.
    EXPECT_EQ(id.substr(3, 10), c.tape);
    EXPECT_TRUE(IsUpperHex(id.substr(13))) << id;
    // Finding the logged identifier in the paper information file shows that both spoolers were
    // given the same one. A second clock reading for either side would break this.
    EXPECT_NE(testutil::ReadFile(fixedpaths::PaperInfPath(kModel)).find(id + "/" + name + ":\t" + c.paper + "\n"),
              std::string::npos)
        << id;
  }
}

TEST_F(LprToolE2e, FailuresEndWith255) {
  // A CUPS tool that cannot be started: nothing printed, no file touched.
  unlink(fixedpaths::CupsToolPath(kModel).c_str());
  for (const auto& args : std::vector<std::vector<std::string>>{{"-P", "Q", "-n", "x", "-w", "12", "-h", "50"},
                                                                 {"-P", "Q", "-d", "x"}}) {
    testutil::RunResult r = Tool(args);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
  }
  ExpectFilesUntouched();

  // A CUPS tool that fails.
  StubCupsTool(1);
  testutil::RunResult r = Tool({"-P", "Q", "-n", "x", "-w", "12", "-h", "50"});
  EXPECT_EQ(r.status, 255);
  ExpectFilesUntouched();

  // A file that cannot be rewritten: the system's text on delete.
  StubCupsTool(0);
  ASSERT_EQ(Tool({"-P", "Q", "-n", "Gone", "-w", "12", "-h", "50"}).status, 0);
  // The tool writes the new text to the file's name plus ".$$$". A directory there cannot be
  // opened for writing, and the entry x inside keeps it from being removed as an empty directory.
  testutil::MakeDirs(fixedpaths::FuncFilePath(kModel) + ".$$$/x");
  r = Tool({"-P", "Q", "-d", "Gone"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Is a directory\n");
  r = Tool({"-P", "Q", "-n", "Gone", "-w", "12", "-h", "50"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Is a directory\n");
  testutil::RemoveTree(fixedpaths::FuncFilePath(kModel) + ".$$$");
  // An add failing at the last file says why too, and leaves every file
  // and the queue as they were.
  const std::string func = testutil::ReadFile(fixedpaths::FuncFilePath(kModel));
  const std::string paper = testutil::ReadFile(fixedpaths::PaperInfPath(kModel));
  unlink(calls_.c_str());
  testutil::MakeDirs(fixedpaths::ImagingAreaPath(kModel) + ".$$$/x");
  r = Tool({"-P", "Q", "-n", "Other", "-w", "12", "-h", "50"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Is a directory\n");
  EXPECT_BYTES_EQ(func, testutil::ReadFile(fixedpaths::FuncFilePath(kModel)));
  EXPECT_BYTES_EQ(paper, testutil::ReadFile(fixedpaths::PaperInfPath(kModel)));
  // The function file's edit was prepared before the last file failed, so its temporary file has
  // to be cleaned up as well.
  EXPECT_FALSE(testutil::FileExists(fixedpaths::FuncFilePath(kModel) + ".$$$"));
  // The log was unlinked before this add, so its absence shows that the edits are prepared before
  // the CUPS step runs.
  EXPECT_FALSE(testutil::FileExists(calls_));
  testutil::RemoveTree(fixedpaths::ImagingAreaPath(kModel) + ".$$$");
}

TEST_F(LprToolE2e, BothSpoolersGetTheFormatThenSettingsAndFilterUseIt) {
  ASSERT_TRUE(scheduler_.Start()) << scheduler_.error();
  ASSERT_TRUE(scheduler_.AddQueue(kQueue, PAPERTOOL_TESTDATA "/tape_queue.ppd")) << scheduler_.error();
  RealCupsTool();
  const std::string ppd_path = fixedpaths::PpdFilePath(kQueue);
  const std::string func = fixedpaths::FuncFilePath(kModel), paper = fixedpaths::PaperInfPath(kModel),
                    area = fixedpaths::ImagingAreaPath(kModel), rc = fixedpaths::RcFilePath(kModel);

  testutil::RunResult r = Tool({"-P", kQueue, "-n", "Box Label", "-w", "12", "-h", "50"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  std::string func_text = testutil::ReadFile(func);
  const std::string id = IdBefore(func_text, "Box Label");
  // The digits after the tape name are the name's length, the width, the length in mm and then the
  // clock. "Box Label" has 9 bytes, width 10 is 0A and 50 mm is 032, which gives 090A032. The five
  // clock digits vary from run to run, so only their form and the total size are checked.
  ASSERT_EQ(id.substr(0, 20), "TzL_tzS12mm__090A032") << func_text;
  ASSERT_TRUE(IsUpperHex(id.substr(20)) && id.size() == 25) << id;
  EXPECT_NE(func_text.find("[CustomTape]\n" + id + "/Box Label\n"), std::string::npos) << func_text;
  EXPECT_BYTES_EQ(Fixture(paper) + id + "/Box Label:\t70\t353\n", testutil::ReadFile(paper));
  // These are the same sizes in points at 0.4 points a dot: 70 dots make 28.00.
  EXPECT_BYTES_EQ(Fixture(area) + id + ":\t0.00\t0.00\t28.00\t141.52\n", testutil::ReadFile(area));
  std::string ppd = testutil::ReadFile(ppd_path);
  EXPECT_NE(ppd.find("*PageSize " + id + "/Box Label:\t\"          \"\n"), std::string::npos) << ppd;
  EXPECT_NE(ppd.find("*ImageableArea " + id + "/Box Label:\t\"0.00 0.00 28.00 141.52\"\n"), std::string::npos);
  EXPECT_NE(ppd.find("*PaperDimension " + id + "/Box Label:\t\"36.00 141.52\"\n"), std::string::npos);
  // lpoptions asks the scheduler, so this shows that the queue offers the format and not merely
  // that the PPD file on disk was edited.
  EXPECT_NE(scheduler_.RunClient({"lpoptions", "-p", kQueue, "-l"}).out.find(" " + id), std::string::npos);

  // The settings tool selects it by name, and the filter prints on it.
  testutil::RunResult s =
      testutil::RunProgram(LABELSETTINGS_PATH, {"labelsettings_lw12s", "-P", kQueue, "-media", "Box Label"});
  ASSERT_EQ(s.status, 0) << s.out << s.err;
  EXPECT_NE(testutil::ReadFile(rc).find("Media=" + id + "\n"), std::string::npos) << testutil::ReadFile(rc);
  std::string page = "P6\n70 40\n255\n";
  // The page is as wide as the tape's 70 dots. As 70 is a multiple of 7, each row has its black
  // pixels in the same places, which gives ten black columns, one pixel wide.
  for (int i = 0; i < 70 * 40; ++i) page += (i % 7 == 0) ? std::string(3, '\0') : std::string(3, '\xff');
  testutil::RunOptions filter_options;
  filter_options.stdin_data = page;
  filter_options.env = {"TMPDIR=" + work_.path()};
  // The filter gets the format in two steps: the rc file names the selected identifier, and the
  // paper information file gives that identifier's size. The run with bare_paper below removes
  // only the second step.
  testutil::RunResult f = testutil::RunProgram(
      LABELFILTER_PATH, {"labelfilter", "-P", kQueue, "-pi", paper, "-rc", rc, "-out", "cat"}, filter_options);
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.err, "INFO: The printer is ready to print.\n");
  EXPECT_GT(f.out.size(), 81u);
  // Without the format's paper information line the same job cannot print.
  const std::string bare_paper = work_ / "paperinf";
  testutil::WriteFile(bare_paper, Fixture(paper));
  f = testutil::RunProgram(LABELFILTER_PATH, {"labelfilter", "-P", kQueue, "-pi", bare_paper, "-rc", rc, "-out", "cat"},
                           filter_options);
  EXPECT_NE(f.status, 0) << f.err;

  // Adding the name again replaces the format everywhere.
  r = Tool({"-P", kQueue, "-n", "Box Label", "-w", "18", "-h", "60"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  func_text = testutil::ReadFile(func);
  const std::string id2 = IdBefore(func_text, "Box Label");
  // The 18 mm tape has width 16, which is 10 in hex, and 60 mm is 03C. The name's length stays 09.
  ASSERT_EQ(id2.substr(0, 20), "TzL_tzS18mm__091003C") << func_text;
  ppd = testutil::ReadFile(ppd_path);
  for (const std::string& text : {func_text, testutil::ReadFile(paper), testutil::ReadFile(area), ppd}) {
    EXPECT_EQ(text.find(id), std::string::npos);
    EXPECT_NE(text.find(id2), std::string::npos);
  }
  // The old identifier stays in the rc file: only a delete resets it.
  testutil::WriteFile(rc, "[lw12s]\nCollate=OFF\nCopies=1\nMedia=" + id2 + "\n");

  r = Tool({"-P", kQueue, "-d", "Box Label"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_BYTES_EQ("[lw12s]\nCollate=OFF\nCopies=1\nMedia=tzS12mm\n", testutil::ReadFile(rc));
  // After an add, a replace and a delete the files must equal the fixtures to the byte, so a stray
  // line or newline left by one of the steps shows up here.
  EXPECT_BYTES_EQ(Fixture(func), testutil::ReadFile(func));
  EXPECT_BYTES_EQ(Fixture(paper), testutil::ReadFile(paper));
  EXPECT_BYTES_EQ(Fixture(area), testutil::ReadFile(area));
  EXPECT_EQ(testutil::ReadFile(ppd_path).find("Box Label"), std::string::npos);

  // A name that is not listed is told to the user but is no failure, so the status stays 0.
  r = Tool({"-P", kQueue, "-d", "Box Label"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Not found 'Box Label'\n");
}

// The model's generated files, as a fresh installation has them.
void InstallGeneratedFiles() {
  for (const std::string& path : {fixedpaths::FuncFilePath(kModel), fixedpaths::PaperInfPath(kModel),
                                  fixedpaths::RcFilePath(kModel), fixedpaths::ImagingAreaPath(kModel)}) {
    testutil::WriteFile(path, testutil::ReadFile(MODEL_DATA_DIR "/lw12s/inf" + path.substr(path.rfind('/'))));
  }
}

// Steps on by one character after a match, so overlapping matches count too. Callers pass
// "/Box\n", slash and newline included, so that longer names are not counted.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A missing scheduler or queue is reported in a note, and the run still ends with 0 and edits the
// LPRng files. Other failures of the CUPS step end with 255 and change nothing.
TEST_F(LprToolE2e, WithoutACupsTwinTheFormatsStillWorkForLprng) {
  struct Case {
    const char* what;
    bool scheduler;
    std::string note;
  } cases[] = {
      {"no scheduler", false, "CUPS queue 'LW12S' not updated: no CUPS scheduler is running\n"},
      {"no such queue", true, "CUPS queue 'LW12S' not updated: CUPS has no queue of that name\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // gtest has already called this once; calling it again brings back fresh model files for the
    // second case. InstallGeneratedFiles must come after it, because both write the same four
    // paths.
    SetUp();
    InstallGeneratedFiles();
    RealCupsTool();
    scheduler_.Stop();
    if (c.scheduler) {
      ASSERT_TRUE(scheduler_.Start()) << scheduler_.error();
    }
    const std::string func = fixedpaths::FuncFilePath(kModel), paper = fixedpaths::PaperInfPath(kModel),
                      rc = fixedpaths::RcFilePath(kModel);
    const std::string fresh_paper = testutil::ReadFile(paper);

    testutil::RunResult r = Tool({"-P", kQueue, "-n", "Box", "-w", "12", "-h", "50"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.note);
    const std::string id = IdBefore(testutil::ReadFile(func), "Box");
    ASSERT_EQ(id.size(), 25u) << testutil::ReadFile(func);
    EXPECT_EQ(Count(testutil::ReadFile(func), "/Box\n"), 1u) << testutil::ReadFile(func);

    // Replaced: the new format once, the old one gone.
    r = Tool({"-P", kQueue, "-n", "Box", "-w", "12", "-h", "60"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.note);
    const std::string func_text = testutil::ReadFile(func);
    const std::string id2 = IdBefore(func_text, "Box");
    EXPECT_EQ(Count(func_text, "/Box\n"), 1u) << func_text;
    EXPECT_EQ(func_text.find(id), std::string::npos);
    // 60 mm gives 424 dots. Comparing the whole file also proves that the line of the 50 mm format
    // is gone.
    EXPECT_BYTES_EQ(fresh_paper + id2 + "/Box:\t70\t424\n", testutil::ReadFile(paper));

    // Selected with the settings tool, it prints through the filter at its
    // length on the 12 mm tape.
    testutil::RunResult s =
        testutil::RunProgram(LABELSETTINGS_PATH, {"labelsettings_lw12s", "-P", kQueue, "-media", "Box"});
    ASSERT_EQ(s.status, 0) << s.out << s.err;
    std::string page = "P6\n70 424\n255\n";
    // The left 35 of the 70 dots are black on each row, so no line of the page is blank and the
    // 424 lines can be expected back from the decoder.
    for (int i = 0; i < 70 * 424; ++i) page += (i % 70 < 35) ? std::string(3, '\0') : std::string(3, '\xff');
    testutil::RunOptions filter_options;
    filter_options.stdin_data = page;
    filter_options.env = {"TMPDIR=" + work_.path()};
    testutil::RunResult f = testutil::RunProgram(
        LABELFILTER_PATH, {"labelfilter", "-P", kQueue, "-pi", paper, "-rc", rc, "-out", "cat"}, filter_options);
    ASSERT_EQ(f.status, 0) << f.err;
    const labelimaging::DecodedStream job = labelimaging::DecodeStream(
        std::span(reinterpret_cast<const uint8_t*>(f.out.data()), f.out.size()));
    ASSERT_TRUE(job.ok()) << labelimaging::FormatDecodeError(job.error);
    ASSERT_EQ(job.sheets.size(), 1u);
    EXPECT_EQ(job.sheets[0].settings.tape_mm, 12);
    EXPECT_EQ(job.sheets[0].line_count, 424u);
    EXPECT_EQ(job.sheets[0].layout.printable_dots, 70);

    r = Tool({"-P", kQueue, "-d", "Box"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.note);
    EXPECT_BYTES_EQ(fresh_paper, testutil::ReadFile(paper));
    EXPECT_EQ(testutil::ReadFile(func).find("/Box"), std::string::npos);
  }
}

TEST_F(LprToolE2e, ReplaceWhoseCupsStepFailsChangesNothing) {
  ASSERT_TRUE(scheduler_.Start()) << scheduler_.error();
  ASSERT_TRUE(scheduler_.AddQueue(kQueue, PAPERTOOL_TESTDATA "/tape_queue.ppd")) << scheduler_.error();
  RealCupsTool();
  ASSERT_EQ(Tool({"-P", kQueue, "-n", "Box", "-w", "12", "-h", "50"}).status, 0);
  // Saved in the order of ModelFiles(), which the loop at the end relies on when it pairs the
  // texts with the paths by index.
  std::vector<std::string> before;
  for (const std::string& path : ModelFiles()) before.push_back(testutil::ReadFile(path));
  const std::string ppd = testutil::ReadFile(fixedpaths::PpdFilePath(kQueue));

  // The scheduler refuses the edited PPD (lpadmin stands for it).
  const std::string stubs = work_ / "stubs";
  testutil::MakeDirs(stubs);
  testutil::WriteFile(stubs + "/lpadmin", "#!/bin/sh\nexit 1\n");
  ASSERT_EQ(chmod((stubs + "/lpadmin").c_str(), 0755), 0);
  std::vector<std::string> argv = {kSelf, "-P", kQueue, "-n", "Box", "-w", "18", "-h", "70"};
  testutil::RunOptions options;
  options.env = scheduler_.Env();
  // The directory with the failing lpadmin comes first in PATH, so a lookup by name finds it
  // before the system's own. Tool() offers no way to change the environment, so the command is put
  // together here.
  options.env.push_back("PATH=" + stubs + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"));
  testutil::RunResult r = testutil::RunProgram(TZPAPERTOOLLPR_PATH, argv, options);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "failed\n");
  for (size_t k = 0; k < before.size(); ++k) EXPECT_BYTES_EQ(before[k], testutil::ReadFile(ModelFiles()[k]));
  // The queue keeps the old format just as the files do, so both spoolers still agree after the
  // failed replace.
  EXPECT_BYTES_EQ(ppd, testutil::ReadFile(fixedpaths::PpdFilePath(kQueue)));
}

}  // namespace
