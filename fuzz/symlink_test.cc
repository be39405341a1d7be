// Links and foreign files planted at every fixed name a program creates in
// /tmp or /var/tmp (under the build's private root): a symbolic link to a
// canary, and separately a hard link to a canary owned by another user. The
// program must leave the canary alone and either work or say why not.
// Filter spool and trim names carry the filter's process id: a shell plants
// them with its own $$ and then execs the filter, which keeps that id.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/model_paths.h"
#include "fixed_paths.h"
#include "fuzz/hostile_kit.h"
#include "tests/testutil.h"

namespace {

using testutil::RunProgram;

// Plants a link at each name of $PLANT_AT ("PID" stands for the shell's
// process id, which the exec'd program keeps), then runs the program.
constexpr char kPlantScript[] =
    "for at in $(echo \"$PLANT_AT\" | sed \"s/PID/$$/g\"); do ln $PLANT_HOW \"$PLANT_FROM\" \"$at\" || exit 99; done\n"
    "exec env ${PLANT_PRELOAD:+LD_PRELOAD=$PLANT_PRELOAD} \"$@\"\n";

enum class Plant { kSymlink, kForeignHardLink };

std::string PlantName(Plant p) { return p == Plant::kSymlink ? "symlink" : "foreign_file"; }

testutil::RunResult RunPlanted(Plant how, const std::string& canary, const std::string& at, const std::string& program,
                               const std::vector<std::string>& argv, testutil::RunOptions options) {
  std::vector<std::string> sh = {"sh", "-c", kPlantScript, "sh", program};
  sh.insert(sh.end(), argv.begin() + 1, argv.end());
  options.env.push_back("PLANT_AT=" + at);
  options.env.push_back("PLANT_FROM=" + canary);
  options.env.push_back(std::string("PLANT_HOW=") + (how == Plant::kSymlink ? "-s" : ""));
  return RunProgram("/bin/sh", sh, options);
}

bool IsSymlink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

const std::string kVarTmp = fixedpaths::kVarTmpDir;
const std::string kTmp = fixedpaths::kTmpDir;

// ---------------------------------------------------------------- filter

struct FilterRow {
  const char* name;
  const char* at;  // under $VARTMP or $TMP; PID: the filter's process id
  bool replay;     // the copy replay file, named by the (stopped) clock
};

const FilterRow kFilterRows[] = {
    {"first_spool_file", "VARTMP/tzlw4100dxpagefile_PID_0", false},
    {"raster_spool_file", "VARTMP/tzlw4100dxpagefile_PID_1", false},
    {"last_spool_file", "VARTMP/tzlw4100dxpagefile_PID_7", false},
    {"trim_file", "VARTMP/tzlw4100dxpagefile_Trim_PID", false},
    {"debug_log", "TMP/tzlw_lprng_debuglog.txt", false},
    {"replay_file", "", true},
};

class FilterLinks : public ::testing::TestWithParam<std::tuple<FilterRow, Plant>> {
 protected:
  void SetUp() override {
    if (!hostile::HavePrivateRoot()) GTEST_SKIP() << "needs a build with a private root (LABEL_ROOT_PREFIX)";
    hostile::MakeFixedDirs();
    hostile::ClearSpool();
    ::unlink(fixedpaths::DebugLogPath().c_str());
    testutil::MakeDirs(tmp_);
    // Two pages, two uncollated copies, trimming: every fixed name is used.
    testutil::WriteFile(rc_, hostile::RcText({{"Copies", "2"}, {"TrimTape", "ON"}, {"Halftone", "Dither"}}));
    testutil::WriteFile(pi_, hostile::PaperInfText(70, 60));
    input_ = hostile::PpmPage(70, 60, 1) + hostile::PpmPage(70, 60, 2);
  }
  void TearDown() override { hostile::ClearSpool(); }

  std::vector<std::string> Args() const { return {"labelfilter", "-P", "lw", "-pi", pi_, "-rc", rc_, "-out", "cat"}; }

  testutil::TempDir dir_;
  const std::string rc_ = dir_ / "rc";
  const std::string pi_ = dir_ / "paperinf";
  const std::string tmp_ = dir_ / "tmp";
  std::string input_;
};

TEST_P(FilterLinks, CanaryUnchangedAndJobPrinted) {
  const auto& [row, how] = GetParam();
  const testutil::RunResult alone = RunProgram(LABELFILTER_PATH, Args(), {input_, {"TMPDIR=" + tmp_}, ""});
  ASSERT_EQ(alone.status, 0) << alone.err;
  ASSERT_GT(alone.out.size(), 200u);
  ::unlink(fixedpaths::DebugLogPath().c_str());

  const hostile::Canary canary(dir_ / "canary", "canary: nothing may write here\n", how == Plant::kForeignHardLink);
  std::string at = row.at;
  std::vector<std::string> env = {"TMPDIR=" + tmp_};
  if (row.replay) {
    // The clock stands still, so the replay file's first fifty names are
    // known: "%08lx%05lx" of 0x5f000000 seconds and 0 to 49 microseconds.
    for (int us = 0; us < 50; ++us) {
      char name[32];
      std::snprintf(name, sizeof name, "/%08lx%05lx", 0x5f000000L, static_cast<long>(us));
      at += (at.empty() ? "" : " ") + tmp_ + name;
    }
    env.push_back(std::string("PLANT_PRELOAD=") + FIXED_CLOCK_SHIM);
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                  "verify_asan_link_order=0");
  }
  for (const auto& [key, dir] : {std::pair<std::string, std::string>{"VARTMP", kVarTmp}, {"TMP", kTmp}}) {
    if (at.rfind(key + "/", 0) == 0) at = dir + at.substr(key.size());
  }

  const testutil::RunResult r = RunPlanted(how, canary.path(), at, LABELFILTER_PATH, Args(), {input_, env, ""});
  // The debug log is shared by design: lines are appended to a file that
  // stands at its name (never through a symbolic link), nothing else.
  const bool log = std::string(row.name) == "debug_log";
  EXPECT_EQ(log && how == Plant::kForeignHardLink ? canary.ChangesBesidesAppending() : canary.Changes(), "");
  ASSERT_NE(r.status, 99) << "could not plant " << at;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_BYTES_EQ(alone.out, r.out);
  EXPECT_NE(r.err.find("The printer is ready to print."), std::string::npos) << r.err;
  EXPECT_EQ(hostile::SpoolEntries(), std::vector<std::string>{});
  if (log && how == Plant::kSymlink) {
    // The log is refused, said once, and the job goes on.
    EXPECT_TRUE(IsSymlink(at));
    EXPECT_NE(r.err.find("!!! log file open error.!!!"), std::string::npos) << r.err;
  }
  if (row.replay) {
    // The planted names stay; the file the filter made instead is gone.
    const std::vector<std::string> left = hostile::ListDir(tmp_);
    EXPECT_EQ(left.size(), 50u);
    for (const std::string& name : left) EXPECT_EQ(name.substr(0, 8), "5f000000") << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FilterLinks,
    ::testing::Combine(::testing::ValuesIn(kFilterRows), ::testing::Values(Plant::kSymlink, Plant::kForeignHardLink)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + PlantName(std::get<1>(info.param)); });

// ---------------------------------------------------------------- settings tool

constexpr char kFuncFile[] =
    "[SelectionItem]\nCollate={OFF,ON}\nCopies={\"1~99\"}\nHalftone={ErrorDiffusion,Binary,Dither}\n"
    "TrimTape={OFF,ON}\nMedia={tzS6mm,tzS9mm,tzS12mm,tzS18mm,tzS24mm}\n";

struct SettingsRow {
  const char* name;
  const char* at;
};

const SettingsRow kSettingsRows[] = {
    {"rc_name_file", "VARTMP/lprng_LINKQ_rcname"},
    {"debug_log", "TMP/tzlw_lprng_debuglog.txt"},
};

class SettingsLinks : public ::testing::TestWithParam<std::tuple<SettingsRow, Plant>> {
 protected:
  void SetUp() override {
    if (!hostile::HavePrivateRoot()) GTEST_SKIP() << "needs a build with a private root (LABEL_ROOT_PREFIX)";
    hostile::MakeFixedDirs();
    testutil::MakeDirs(inf_dir_);
    testutil::WriteFile(fixedpaths::FuncFilePath("lw4100dx"), kFuncFile);
    std::string rc = hostile::RcText();
    rc.replace(rc.find("[lw4100dx]"), 10, "[LINKQ]");
    testutil::WriteFile(rc_path_, rc);
    ::unlink(fixedpaths::DebugLogPath().c_str());
    ::unlink(fixedpaths::RcNameFilePath("LINKQ").c_str());
  }
  void TearDown() override {
    ::unlink(fixedpaths::DebugLogPath().c_str());
    ::unlink(fixedpaths::RcNameFilePath("LINKQ").c_str());
  }

  const std::string rc_path_ = fixedpaths::RcFilePath("lw4100dx");
  const std::string inf_dir_ = rc_path_.substr(0, rc_path_.rfind('/'));
  testutil::TempDir dir_;
};

TEST_P(SettingsLinks, CanaryUnchangedAndSettingsWritten) {
  const auto& [row, how] = GetParam();
  const hostile::Canary canary(dir_ / "canary", "canary: nothing may write here\n", how == Plant::kForeignHardLink);
  std::string at = row.at;
  at = (at.rfind("VARTMP/", 0) == 0 ? kVarTmp + at.substr(6) : kTmp + at.substr(3));

  // The shell's exec passes the path as the program name, which must carry
  // the model code.
  const std::string tool = dir_ / "labelsettings_lw4100dx";
  ASSERT_EQ(::symlink(LABELSETTINGS_PATH, tool.c_str()), 0);
  const testutil::RunResult r =
      RunPlanted(how, canary.path(), at, tool, {"labelsettings_lw4100dx", "-P", "LINKQ", "-copy", "7"}, {});
  const bool log = std::string(row.name) == "debug_log";
  EXPECT_EQ(log && how == Plant::kForeignHardLink ? canary.ChangesBesidesAppending() : canary.Changes(), "");
  ASSERT_NE(r.status, 99) << "could not plant " << at;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(testutil::ReadFile(rc_path_).find("\nCopies=7\n"), std::string::npos);
  const std::string rc_name = fixedpaths::RcNameFilePath("LINKQ");
  EXPECT_FALSE(IsSymlink(rc_name));
  EXPECT_EQ(testutil::ReadFile(rc_name), rc_path_);
  if (log && how == Plant::kSymlink) {
    EXPECT_TRUE(IsSymlink(at));
    EXPECT_NE(r.err.find("!!! log file open error.!!!"), std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsLinks,
    ::testing::Combine(::testing::ValuesIn(kSettingsRows), ::testing::Values(Plant::kSymlink, Plant::kForeignHardLink)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + PlantName(std::get<1>(info.param)); });

}  // namespace
