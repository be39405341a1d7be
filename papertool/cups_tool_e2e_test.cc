// tzpapertoolcups against a private CUPS scheduler: the PPD entries it adds,
// the queue's PPD replaced, delete, a queue that is not there, and a
// replacement that fails (a stub lpadmin first on PATH).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>

#include "common/model_paths.h"
#include "fixed_paths.h"
#include "tests/cups_scheduler.h"
#include "tests/find_on_path.h"
#include "tests/testutil.h"

namespace {

// Runs the built tool as a child process against a scheduler started for the test, and judges it
// by exit status, output and the bytes of the queue's PPD on disk. SetUp starts the scheduler and
// adds the queue before a test may call Tool, and keeps the source PPD and the installed one as
// baselines. Tests then read the PPD back, pick the new identifier out with IdOf and build the
// expected lines from it.
constexpr char kQueue[] = "TapeQ";
constexpr char kSelf[] = "tzpapertoolcups_lw4100dx";


// Lines of a PPD apart from the default keywords, which a delete may change.
std::string WithoutDefaults(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    // With position 0, rfind tests the start of the line only. Kept lines get their line end back,
    // which hides whether the text ended in one.
    if (line.rfind("*Default", 0) != 0) out += line + "\n";
  }
  return out;
}

class CupsToolE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the real directory built in, the tests would work on the machine's own CUPS files.
    // GTEST_SKIP returns from SetUp, and the test body does not run.
    if (std::string(fixedpaths::kCupsPpdDir) == "/etc/cups/ppd") {
      GTEST_SKIP() << "needs a build with a private root (LABEL_ROOT_PREFIX)";
    }
    testutil::MakeDirs(fixedpaths::kTmpDir);
    // A work copy left by an earlier run would break the checks that no copy was written, and
    // symlink() in the link test would fail with EEXIST.
    unlink(fixedpaths::TmpPpdCopyPath().c_str());
    ASSERT_TRUE(scheduler_.Start()) << scheduler_.error();
    // The tool finds the PPD by a path fixed at build time, so the scheduler has to keep its PPDs
    // in that same directory.
    ASSERT_EQ(scheduler_.ppd_dir(), fixedpaths::kCupsPpdDir);
    original_ = testutil::ReadFile(PAPERTOOL_TESTDATA "/tape_queue.ppd");
    ASSERT_TRUE(scheduler_.AddQueue(kQueue, PAPERTOOL_TESTDATA "/tape_queue.ppd")) << scheduler_.error();
    installed_ = testutil::ReadFile(Ppd());
    ASSERT_FALSE(installed_.empty());
  }

  std::string Ppd() const { return fixedpaths::PpdFilePath(kQueue); }

  // Puts kSelf in front as argv[0], from which the tool takes its model. A test hands the PATH
  // made by StubPath in through extra_env.
  testutil::RunResult Tool(const std::vector<std::string>& args, const std::vector<std::string>& extra_env = {}) {
    std::vector<std::string> argv = {kSelf};
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::RunOptions options;
    options.env = scheduler_.Env();
    options.env.insert(options.env.end(), extra_env.begin(), extra_env.end());
    return testutil::RunProgram(TZPAPERTOOLCUPS_PATH, argv, options);
  }

  // A directory of stub programs put first on PATH.
  std::string StubPath(const std::vector<std::pair<std::string, std::string>>& stubs) {
    for (const auto& [name, script] : stubs) {
      const std::string path = stubs_ / name;
      testutil::WriteFile(path, "#!/bin/sh\n" + script);
      // The script needs its execute bits to be started in place of the real program. ASSERT
      // cannot be used here, because it returns no value and this function gives back a string.
      EXPECT_EQ(chmod(path.c_str(), 0755), 0);
    }
    return "PATH=" + stubs_.path() + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  }

  bool QueueExists() { return scheduler_.RunClient({"lpstat", "-p", kQueue}).status == 0; }

  // The identifier of the page size entry of `name`, "" when there is none.
  static std::string IdOf(const std::string& ppd, const std::string& name) {
    // The line end ties the match to the start of a line, so an entry on the very first line is
    // not seen.
    const std::string marker = "\n*PageSize TzL";
    for (size_t at = ppd.find(marker); at != std::string::npos; at = ppd.find(marker, at + 1)) {
      size_t start = at + marker.size() - 3;
      size_t slash = ppd.find('/', start);
      // Comparing the colon as well makes the name match whole: "Test" does not match "Test 2:".
      if (slash != std::string::npos && ppd.compare(slash + 1, name.size() + 1, name + ":") == 0) {
        return ppd.substr(start, slash - start);
      }
    }
    return "";
  }

  static bool IsUpperHex(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
  }

  testutil::CupsScheduler scheduler_{std::string(fixedpaths::kTmpDir) + "/private-cupsd", testutil::ParentDir(fixedpaths::kCupsPpdDir)};
  testutil::TempDir stubs_;
  std::string original_, installed_;
};

TEST_F(CupsToolE2e, AddsFourEntriesAndDeleteGivesTheOriginalBack) {
  testutil::RunResult r = Tool({"-P", kQueue, "-n", "New Label Format", "-w", "12", "-h", "70"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string added = testutil::ReadFile(Ppd());
  const std::string id = IdOf(added, "New Label Format");
  // The 25 characters are "TzL", the 10 of "_tzS12mm__" and 12 hex digits: 10 (name length 16), 0A
  // (width 10), 046 (length 70) and five more that are checked only for being upper case hex.
  ASSERT_EQ(id.size(), 25u) << added;
  // The 12 mm tape, name length 16, width 10 (printable), length 70.
  EXPECT_EQ(id.substr(0, 20), "TzL_tzS12mm__100A046");
  ASSERT_TRUE(IsUpperHex(id.substr(13))) << id;
  const std::string key = id + "/New Label Format";
  // Having the CloseUI line in the searched text proves the place too: the new entry is the last
  // of its group.
  EXPECT_NE(added.find("*PageSize " + key + ":\t\"          \"\n*CloseUI: *PageSize\n"), std::string::npos);
  EXPECT_NE(added.find("*PageRegion " + key + ":\t\t\"          \"\n*CloseUI: *PageRegion\n"), std::string::npos);
  // This entry goes between the default line and the first tape's entry. 70 mm come out as 198.12
  // points, and the paper is 8 points wider than the imageable area, 36.00 against 28.00.
  EXPECT_NE(added.find("*DefaultImageableArea: tzS12mm\n*ImageableArea " + key +
                       ":\t\"0.00 0.00 28.00 198.12\"\n*ImageableArea tzS12mm/"),
            std::string::npos);
  EXPECT_NE(added.find("*DefaultPaperDimension: tzS12mm\n*PaperDimension " + key +
                       ":\t\"36.00 198.12\"\n*PaperDimension tzS12mm/"),
            std::string::npos);

  testutil::RunResult check = testutil::RunProgram(testutil::FindOnPath("cupstestppd"), {"cupstestppd", Ppd()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  // lpoptions marks the current choice with an asterisk, so a space before the identifier shows
  // that the format is offered but not selected.
  testutil::RunResult options = scheduler_.RunClient({"lpoptions", "-p", kQueue, "-l"});
  EXPECT_NE(options.out.find(" " + id), std::string::npos) << options.status << options.out << options.err;
  // Querying the queue did not make it anybody's default printer.
  EXPECT_FALSE(testutil::FileExists(scheduler_.Env()[2].substr(5) + "/.cups/lpoptions"));
  EXPECT_FALSE(testutil::FileExists(scheduler_.server_root() + "/lpoptions"));
  EXPECT_NE(scheduler_.RunClient({"lpstat", "-v", kQueue}).out.find("///dev/null"), std::string::npos);

  r = Tool({"-P", kQueue, "-d", "New Label Format"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string deleted = testutil::ReadFile(Ppd());
  EXPECT_EQ(deleted.find(id), std::string::npos);
  EXPECT_BYTES_EQ(WithoutDefaults(original_), WithoutDefaults(deleted));

  // Not there any more: nothing to say, nothing written.
  unlink(fixedpaths::TmpPpdCopyPath().c_str());
  // A successful run leaves its work copy behind. With that removed first, a copy found after this
  // run could only be its own.
  r = Tool({"-P", kQueue, "-d", "New Label Format"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(testutil::FileExists(fixedpaths::TmpPpdCopyPath()));
  EXPECT_BYTES_EQ(deleted, testutil::ReadFile(Ppd()));
}

TEST_F(CupsToolE2e, ModelPpdTakesAFormatAndGivesItBack) {
  const std::string model_ppd = MODEL_PPD_DIR "/lw4100dx.ppd";
  const std::string original = testutil::ReadFile(model_ppd);
  ASSERT_FALSE(original.empty()) << model_ppd;
  ASSERT_TRUE(scheduler_.AddQueue("ModelQ", model_ppd)) << scheduler_.error();
  const std::string ppd = fixedpaths::PpdFilePath("ModelQ");

  testutil::RunResult r = Tool({"-P", "ModelQ", "-n", "Shelf 2", "-w", "24", "-h", "120"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string added = testutil::ReadFile(ppd);
  const std::string id = IdOf(added, "Shelf 2");
  ASSERT_EQ(id.substr(0, 13), "TzL_tzS24mm__") << added;
  EXPECT_NE(added.find("*ImageableArea " + id + "/Shelf 2:\t\"0.00 0.00 51.20 339.64\"\n"), std::string::npos);
  EXPECT_NE(added.find("*PaperDimension " + id + "/Shelf 2:\t\"59.20 339.64\"\n"), std::string::npos);
  // The driver's CUPS filter is not installed on the test machine.
  testutil::RunResult check =
      testutil::RunProgram(testutil::FindOnPath("cupstestppd"), {"cupstestppd", "-I", "filters", ppd});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(scheduler_.RunClient({"lpoptions", "-p", "ModelQ", "-l"}).out.find(" " + id), std::string::npos);

  r = Tool({"-P", "ModelQ", "-d", "Shelf 2"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_BYTES_EQ(WithoutDefaults(original), WithoutDefaults(testutil::ReadFile(ppd)));
}

TEST_F(CupsToolE2e, GivenIdentifierNamesTheTapeAndReplacesByName) {
  const std::string id = "TzL_tzS12mm__040A032A5F3C";
  // The -w 99 contradicts the identifier. The sizes must follow the tzS12mm in it, which gives the
  // 28.00 and 36.00 points of a 12 mm tape.
  testutil::RunResult r = Tool({"-P", kQueue, "-n", "Test", "-w", "99", "-h", "50", "-specid", id, "-show", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string ppd = testutil::ReadFile(Ppd());
  EXPECT_NE(ppd.find("*ImageableArea " + id + "/Test:\t\"0.00 0.00 28.00 141.52\"\n"), std::string::npos);
  EXPECT_NE(ppd.find("*PaperDimension " + id + "/Test:\t\"36.00 141.52\"\n"), std::string::npos);

  // Adding the name again replaces the format; so does adding it once more,
  // over a format the tool formed itself.
  r = Tool({"-P", kQueue, "-n", "Test", "-w", "12", "-h", "60"});
  EXPECT_EQ(r.status, 0) << r.err;
  ppd = testutil::ReadFile(Ppd());
  EXPECT_EQ(ppd.find(id), std::string::npos);
  const std::string own = IdOf(ppd, "Test");
  ASSERT_EQ(own.size(), 25u) << ppd;
  // The length digits change from 03C (60 mm) to 046 (70 mm), so the two identifiers differ and
  // the old one can be searched for.
  r = Tool({"-P", kQueue, "-n", "Test", "-w", "12", "-h", "70"});
  EXPECT_EQ(r.status, 0) << r.err;
  ppd = testutil::ReadFile(Ppd());
  EXPECT_EQ(ppd.find(own), std::string::npos);
  const std::string newest = IdOf(ppd, "Test");
  ASSERT_FALSE(newest.empty());
  size_t count = 0;
  // Four hits are one each for PageSize, PageRegion, ImageableArea and PaperDimension; more would
  // be entries left from a replaced format.
  for (size_t at = ppd.find("/Test:"); at != std::string::npos; at = ppd.find("/Test:", at + 1)) ++count;
  EXPECT_EQ(count, 4u) << ppd;
}

TEST_F(CupsToolE2e, DeletingTheDefaultFallsBackToTheStandardTape) {
  ASSERT_EQ(Tool({"-P", kQueue, "-n", "Chosen", "-w", "18", "-h", "40"}).status, 0);
  const std::string id = IdOf(testutil::ReadFile(Ppd()), "Chosen");
  ASSERT_FALSE(id.empty());
  testutil::RunResult set = scheduler_.RunClient({"lpadmin", "-p", kQueue, "-o", "PageSize=" + id});
  ASSERT_EQ(set.status, 0) << set.err;
  ASSERT_NE(testutil::ReadFile(Ppd()).find("*DefaultPageSize: " + id), std::string::npos);

  ASSERT_EQ(Tool({"-P", kQueue, "-d", "Chosen"}).status, 0);
  const std::string ppd = testutil::ReadFile(Ppd());
  EXPECT_EQ(ppd.find(id), std::string::npos);
  // The tab after the colon shows that the tool wrote this line; the default set through lpadmin
  // above has a space there.
  EXPECT_NE(ppd.find("*DefaultPageSize:\ttzS12mm\n"), std::string::npos) << ppd;
}

TEST_F(CupsToolE2e, RefusedReplacementKeepsQueueAndPpd) {
  // lpadmin stands for a scheduler that refuses the edited PPD.
  const std::string path = StubPath({{"lpadmin", "exit 1\n"}});
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-n", "X", "-w", "12", "-h", "30"}, {"-d", "Test"}}) {
    std::vector<std::string> all = {"-P", kQueue};
    all.insert(all.end(), args.begin(), args.end());
    if (args[0] == "-d") {
      // Deleting a format that is not there ends quietly with status 0, so one is added first.
      // This call goes without the stub and reaches the real lpadmin, which changes the PPD, so
      // the baseline has to be read again.
      ASSERT_EQ(Tool({"-P", kQueue, "-n", "Test", "-w", "12", "-h", "30"}).status, 0);
      installed_ = testutil::ReadFile(Ppd());
    }
    testutil::RunResult r = Tool(all, {path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "failed\n");
    EXPECT_BYTES_EQ(installed_, testutil::ReadFile(Ppd()));
    EXPECT_TRUE(QueueExists());
  }
}

TEST_F(CupsToolE2e, QueueThatIsNotThere) {
  // No queue of that name: one line, status 3, nothing written.
  testutil::RunResult r = Tool({"-P", "Elsewhere", "-n", "X", "-w", "12", "-h", "30"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "CUPS queue 'Elsewhere' not updated: CUPS has no queue of that name\n");
  EXPECT_FALSE(testutil::FileExists(fixedpaths::TmpPpdCopyPath()));
  EXPECT_FALSE(testutil::FileExists(fixedpaths::PpdFilePath("Elsewhere")));
  EXPECT_FALSE(scheduler_.RunClient({"lpstat", "-p", "Elsewhere"}).status == 0);

  // A raw queue has no PPD file to edit: the system's text, status 1.
  testutil::RunResult add = scheduler_.RunClient({"lpadmin", "-p", "Raw", "-E", "-v", "file:///dev/null"});
  ASSERT_EQ(add.status, 0) << add.err;
  // Status 1 with the system's text for ENOENT keeps this case apart from the missing queue, which
  // gives 3. With -show 0 the text goes but the status stays.
  r = Tool({"-P", "Raw", "-d", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "No such file or directory\n");
  r = Tool({"-P", "Raw", "-d", "x", "-show", "0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

TEST_F(CupsToolE2e, WorkFileReplacesALinkInsteadOfWritingThroughIt) {
  testutil::TempDir victims;
  const std::string ppd_victim = victims / "ppd";
  testutil::WriteFile(ppd_victim, "ppd victim\n");
  // symlink() does not replace an existing name, so this relies on SetUp having removed the work
  // copy.
  ASSERT_EQ(symlink(ppd_victim.c_str(), fixedpaths::TmpPpdCopyPath().c_str()), 0);
  testutil::RunResult r = Tool({"-P", kQueue, "-n", "Safe", "-w", "12", "-h", "30"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(testutil::ReadFile(ppd_victim), "ppd victim\n");
  struct stat st;
  // lstat looks at the name itself; stat would follow a link and report the victim as a regular
  // file.
  ASSERT_EQ(lstat(fixedpaths::TmpPpdCopyPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_FALSE(IdOf(testutil::ReadFile(Ppd()), "Safe").empty());
}

}  // namespace
