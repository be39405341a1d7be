// Both label format tools against a private CUPS scheduler whose queue an
// administrator has set up with care: held jobs, job history, system
// default, not shared, description, location, allowed users, disabled and
// rejecting for maintenance, a PPD default of its own. Adding or deleting a
// format changes the queue's page sizes and nothing else.
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/model_paths.h"
#include "fixed_paths.h"
#include "tests/cups_scheduler.h"
#include "tests/testutil.h"

namespace {

constexpr char kModel[] = "lw4100dx";
constexpr char kQueue[] = "KeepQ";


// Drops the words that change whenever the scheduler looks at a queue
// (times), keeping everything an administrator set.
std::string WithoutTimes(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    // "... since Wed Dec 16 09:29:42 2026 ..." in lpstat's lines.
    const size_t since = line.find(" since ");
    if (since != std::string::npos) line.erase(since, std::string(" since ").size() + 24);
    const size_t change = line.find("printer-state-change-time=");
    if (change != std::string::npos) line.erase(change, line.find(' ', change) - change);
    out += line + "\n";
  }
  return out;
}

// The options listing with the page size lines reduced to their defaults:
// the list of sizes is what a format change is for.
std::string OptionDefaults(const std::string& listing) {
  std::istringstream in(listing);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.rfind("PageSize/", 0) == 0 || line.rfind("PageRegion/", 0) == 0) {
      const size_t star = line.find(" *");
      line = line.substr(0, line.find(':') + 1) + " " +
             (star == std::string::npos ? "" : line.substr(star + 1, line.find(' ', star + 1) - star - 1));
    }
    out += line + "\n";
  }
  return out;
}

class QueueKeepE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(fixedpaths::kVantrelDir) == "/opt/vantrel") {
      GTEST_SKIP() << "needs a build with a private root (LABEL_ROOT_PREFIX)";
    }
    testutil::FreshModelDirs(kModel);
    for (const std::string& path : {fixedpaths::FuncFilePath(kModel), fixedpaths::PaperInfPath(kModel),
                                    fixedpaths::RcFilePath(kModel), fixedpaths::ImagingAreaPath(kModel)}) {
      testutil::WriteFile(path, testutil::ReadFile(MODEL_DATA_DIR "/lw4100dx/inf" + path.substr(path.rfind('/'))));
    }
    ASSERT_EQ(symlink(TZPAPERTOOLCUPS_PATH, fixedpaths::CupsToolPath(kModel).c_str()), 0);

    // With the driver's filter in place, as on a machine where it is installed.
    ASSERT_TRUE(scheduler_.StartWithFilters({LABELCUPSFILTER_PATH})) << scheduler_.error();
    ASSERT_TRUE(scheduler_.AddQueue(kQueue, MODEL_DATA_DIR "/ppd/lw4100dx.ppd")) << scheduler_.error();
    // Held, so never printed: the type is all that matters.
    const std::string doc = work_ / "doc.pdf";
    testutil::WriteFile(doc, "%PDF-1.4\n%%EOF\n");
    Admin({"lp", "-d", kQueue, "-H", "hold", doc});
    Admin({"lp", "-d", kQueue, "-H", "hold", doc});
    Admin({"cancel", std::string(kQueue) + "-2"});  // a job in the history
    Admin({"lpadmin", "-d", kQueue});
    Admin({"lpadmin", "-p", kQueue, "-o", "printer-is-shared=false", "-D", "Shelf printer", "-L", "Room 3", "-u",
           "allow:alice,bob", "-o", "Margin=5"});
    Admin({"cupsdisable", "-r", "maintenance", kQueue});
    Admin({"cupsreject", "-r", "maintenance", kQueue});
  }

  // The CUPS tool's place is a link to the build's tool: nothing after this
  // test may write through it.
  void TearDown() override { testutil::RemoveTree(std::string(fixedpaths::kVantrelDir) + "/" + kModel); }

  void Admin(const std::vector<std::string>& argv) {
    testutil::RunResult r = scheduler_.RunClient(argv);
    ASSERT_EQ(r.status, 0) << argv[0] << ": " << r.out << r.err;
  }

  std::string Client(const std::vector<std::string>& argv) {
    testutil::RunResult r = scheduler_.RunClient(argv);
    return argv[0] + " " + argv[1] + " -> " + std::to_string(r.status) + "\n" + r.out + r.err;
  }

  // What an administrator sees of the queue, apart from its page sizes.
  std::string Snapshot() {
    return WithoutTimes(Client({"lpoptions", "-p", kQueue}) + Client({"lpstat", "-l", "-p", kQueue}) +
                        Client({"lpstat", "-a", kQueue}) + Client({"lpstat", "-d"}) +
                        Client({"lpstat", "-l", "-o", kQueue}) + Client({"lpstat", "-l", "-W", "completed", "-o", kQueue})) +
           OptionDefaults(Client({"lpoptions", "-p", kQueue, "-l"}));
  }

  bool Listed(const std::string& needle) {
    return scheduler_.RunClient({"lpoptions", "-p", kQueue, "-l"}).out.find(needle) != std::string::npos;
  }

  testutil::RunResult Run(bool lpr_tool, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {lpr_tool ? "tzpapertoollpr_lw4100dx" : "tzpapertoolcups_lw4100dx", "-P", kQueue};
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::RunOptions options;
    options.env = scheduler_.Env();
    return testutil::RunProgram(lpr_tool ? TZPAPERTOOLLPR_PATH : TZPAPERTOOLCUPS_PATH, argv, options);
  }

  testutil::TempDir work_;
  testutil::CupsScheduler scheduler_{std::string(fixedpaths::kTmpDir) + "/private-cupsd",
                                     testutil::ParentDir(fixedpaths::kCupsPpdDir)};
};

TEST_F(QueueKeepE2e, AddAndDeleteByEitherToolKeepTheQueue) {
  const std::string before = Snapshot();
  ASSERT_NE(before.find("printer-is-shared=false"), std::string::npos) << before;
  ASSERT_NE(before.find("maintenance"), std::string::npos) << before;
  ASSERT_NE(before.find("job-hold-until-specified"), std::string::npos) << before;
  ASSERT_NE(before.find("KeepQ-2"), std::string::npos) << before;
  ASSERT_NE(before.find("Margin/Margin: 0 2 3 *5"), std::string::npos) << before;

  struct Case {
    bool lpr_tool;
    const char* name;
  } cases[] = {{true, "Shelf LPR"}, {false, "Shelf CUPS"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::RunResult r = Run(c.lpr_tool, {"-n", c.name, "-w", "12", "-h", "80"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Listed("TzL_tzS12mm__")) << Client({"lpoptions", "-p", kQueue, "-l"});
    EXPECT_EQ(before, Snapshot());

    r = Run(c.lpr_tool, {"-d", c.name});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(Listed("TzL")) << Client({"lpoptions", "-p", kQueue, "-l"});
    EXPECT_EQ(before, Snapshot());
  }
}

}  // namespace
