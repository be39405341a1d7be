// labelprint on --from tables that would cost without bound: a quote never
// closed over megabytes, more rows than a run prints, a cell of megabytes,
// a header of a hundred thousand columns. Each ends with its message and
// status, within a time bound and a peak memory bound, and writes nothing.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "labelprint/exit_status.h"
#include "tests/testutil.h"

namespace {

using labelprint::ExitStatus;

// labelprint run as a user runs it; RunProgram gives its time and peak
// resident memory.
testutil::RunResult Labelprint(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"labelprint"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testutil::RunProgram(LABELPRINT_PATH, argv);
}

TEST(LabelprintHostile, TablesThatWouldCostWithoutBoundEndWithTheirMessage) {
  testutil::TempDir dir;
  const std::string in = dir / "in";
  testutil::MakeDirs(in);
  std::string rows = "id\n";
  for (int i = 0; i < 20001; ++i) rows += std::to_string(i) + "\n";
  std::string columns;
  for (int i = 0; i < 100000; ++i) columns += (i == 0 ? "c" : ",c") + std::to_string(i);
  columns += "\n" + std::string(99999, ',') + "x\n";
  const struct {
    std::string name, table;
    std::vector<std::string> args;
    ExitStatus status;
    std::string message;
  } cases[] = {
      {"open.csv", "id,name\n1,\"" + std::string(16 << 20, 'x'), {"{name}"}, ExitStatus::kBadTable,
       "open.csv:2: column 2: a quoted field that is never closed\n"},
      {"rows.csv", rows, {"{id}"}, ExitStatus::kBadTable,
       "rows.csv: 20001 labels, more than the 10000 a run prints\n"},
      {"copies.csv", rows.substr(0, rows.find("\n102\n") + 1), {"--copies", "99", "{id}"}, ExitStatus::kBadTable,
       "copies.csv: 102 labels of 99 copies, more than the 10000 a run prints\n"},
      {"cell.csv", "id,name\n1,\"" + std::string(8 << 20, 'x') + "\"\n", {"{name}"}, ExitStatus::kBadTable,
       "cell.csv:2: the text is 8388608 bytes, more than a label's 4096\n"},
      {"bare.csv", "name\n\"" + std::string(8 << 20, 'x') + "\"\n", {}, ExitStatus::kBadTable,
       "bare.csv:2: the text is 8388608 bytes, more than a label's 4096\n"},
      {"wide.csv", columns, {"{c99999}"}, ExitStatus::kOk, ""},
  };
  for (const auto& c : cases) {
    testutil::WriteFile(in + "/" + c.name, c.table);
    std::vector<std::string> args = {"-o", dir / "out.job", "--from", in + "/" + c.name};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testutil::RunResult run = Labelprint(args);
    EXPECT_EQ(run.status, static_cast<int>(c.status)) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, c.message.empty() ? "" : "labelprint: " + in + "/" + c.message) << c.name;
    // Generous bounds for a busy machine and the sanitizer build: a table
    // costs about its own size a few times over, never the labels it names.
    EXPECT_LT(run.seconds, 60) << c.name;
    EXPECT_LT(run.peak_kib, 400 * 1024) << c.name;
    EXPECT_EQ(testutil::FileExists(dir / "out.job"), c.status == ExitStatus::kOk) << c.name;
    ::unlink((dir / "out.job").c_str());
  }
}

}  // namespace
