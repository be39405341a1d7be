// Bad input for labelfilter, one table: broken and hostile page images,
// settings and paper information files, missing and unreadable files, a
// spool directory where nothing can be created. Each row gives the exit
// status, the messages, what reaches the output (nothing, or a stream that
// decodes cleanly with the given number of sheets) and that the settings
// files are as they were and no spool file is left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "fixed_paths.h"
#include "fuzz/hostile_kit.h"
#include "imaging/stream_decoder.h"
#include "tests/testutil.h"

namespace {

constexpr char kReady[] = "INFO: The printer is ready to print.";
constexpr char kPrintPhase[] = "Error: error occurred at print phase !!";
constexpr char kNoPages[] = "ERROR: No pages found!";

std::string Page(int w = 70, int h = 6) { return hostile::PpmPage(w, h, 3); }
std::string Pixels(int w = 70, int h = 6) { return std::string(static_cast<size_t>(3 * w * h), '\0'); }
std::string Rc(const std::map<std::string, std::string>& o = {}) { return hostile::RcText(o); }
std::string Pi(const std::string& size = "70\t6") { return "tzS9mm:\t50\t6\ntzS12mm:\t" + size + "\n"; }

enum class Setup { kNone, kRcMissing, kPaperInfMissing, kRcIsDirectory, kSpoolDirUnusable, kTmpDirUnusable };

struct Row {
  const char* name;
  std::string rc;
  std::string paperinf;
  std::string input;
  Setup setup;
  int status;
  std::vector<std::string> messages;  // each must appear on standard error
  int sheets;                         // -1: nothing on the output
  bool ready;                         // "The printer is ready to print." said
};

std::vector<Row> Rows() {
  const std::string header = "P6\n70 6\n255\n";
  std::string long_token = "P6\n" + std::string(10000, '7') + " 6\n255\n" + Pixels();
  std::string nul_width = "P6\n7";
  nul_width += '\0';
  nul_width += "0 6\n255\n" + Pixels();
  std::string nul_magic(1, '\0');
  nul_magic += header + Pixels();
  std::string crlf_rc = Rc();
  for (size_t at = 0; (at = crlf_rc.find('\n', at)) != std::string::npos; at += 2) crlf_rc.replace(at, 1, "\r\n");
  std::string crlf_pi = Pi();
  for (size_t at = 0; (at = crlf_pi.find('\n', at)) != std::string::npos; at += 2) crlf_pi.replace(at, 1, "\r\n");
  const std::string long_line(100000, 'x');
  const std::vector<std::string> printed = {kReady};
  const std::vector<std::string> no_page = {kPrintPhase, kNoPages};
  return {
      // Page images.
      {"empty_input", Rc(), Pi(), "", Setup::kNone, 1, {kNoPages}, -1, false},
      {"truncated_header", Rc(), Pi(), "P6\n70", Setup::kNone, 1, no_page, -1, false},
      {"grey_map_magic", Rc(), Pi(), "P5\n70 6\n255\n" + Pixels(), Setup::kNone, 1, no_page, -1, false},
      {"header_token_10000", Rc(), Pi(), long_token, Setup::kNone, 1, no_page, -1, false},
      {"nul_before_magic", Rc(), Pi(), nul_magic, Setup::kNone, 1, no_page, -1, false},
      {"nul_in_width", Rc(), Pi(), nul_width, Setup::kNone, 0, printed, 1, true},
      {"crlf_header", Rc(), Pi(), "P6\r\n70 6\r\n255\r\n" + Pixels(), Setup::kNone, 1, no_page, -1, false},
      {"pixels_cut_short", Rc(), Pi(), header + Pixels().substr(0, 500), Setup::kNone, 0, printed, 1, true},
      {"second_header_cut_short", Rc(), Pi(), Page() + "P6\n70", Setup::kNone, 0, {kPrintPhase, kReady}, 1, true},
      {"nul_pixels_two_pages", Rc(), Pi(), header + Pixels() + header + Pixels(), Setup::kNone, 0, printed, 2, true},
      // Settings and paper information.
      {"crlf_rc", crlf_rc, Pi(), Page(), Setup::kNone, 7, {"paper info not found in paperinf"}, -1, false},
      {"crlf_paperinf", Rc(), crlf_pi, Page(), Setup::kNone, 0, printed, 1, true},
      // Lines beyond 1023 characters come back in pieces: after the first
      // piece a long comment is no comment, and before the header that is
      // an entry without a printer name.
      {"rc_line_100000_before_header", "#" + long_line + "\n" + Rc(), Pi(), Page(), Setup::kNone, 5,
       {"Error: invalid printer name at rc-file !!"}, -1, false},
      {"rc_line_100000", Rc() + "#" + long_line + "\n", Pi(), Page(), Setup::kNone, 0, printed, 1, true},
      {"rc_media_100000", Rc({{"Media", long_line}}), Pi(), Page(), Setup::kNone, 7,
       {"paper info not found in paperinf"}, -1, false},
      {"paperinf_line_100000", Rc(), long_line + "\n" + Pi(), Page(), Setup::kNone, 0, printed, 1, true},
      {"rc_nul_bytes", std::string("[lw]\nCop\0ies=3\nMedia=tzS12mm\n", 29), Pi(), Page(), Setup::kNone, 0, printed,
       1, true},
      {"width_0", Rc(), Pi("0\t6"), Page(), Setup::kNone, 0, printed, 1, true},
      {"width_negative", Rc(), Pi("-70\t6"), Page(), Setup::kNone, 0, printed, 1, true},
      {"width_1818", Rc(), Pi("1818\t6"), Page(1818, 6), Setup::kNone, 0, printed, 1, true},
      {"width_40000", Rc(), Pi("40000\t6"), Page(), Setup::kNone, 0, printed, 1, true},
      {"height_negative", Rc(), Pi("70\t-5"), Page(), Setup::kNone, 0, printed, 1, true},
      {"height_40000", Rc(), Pi("70\t40000"), Page(), Setup::kNone, 0, printed, 1, true},
      {"width_1818_trimmed_copies", Rc({{"TrimTape", "ON"}, {"Copies", "2"}}), Pi("1818\t6"), Page(1818, 6),
       Setup::kNone, 0, printed, 2, true},
      {"paperinf_one_tab", Rc(), "tzS12mm:\t70 6\n", Page(), Setup::kNone, 6,
       {"Error: tzS12mm :invalid format found in paperinf !!"}, -1, false},
      {"paperinf_without_media", Rc(), "tzS9mm:\t50\t6\n", Page(), Setup::kNone, 7,
       {"Error: tzS12mm: paper info not found in paperinf !!"}, -1, false},
      {"paperinf_name_colon_newline", Rc({{"Media", "tzS12mm:"}}), Pi(), Page(), Setup::kNone, 7,
       {"paper info not found in paperinf"}, -1, false},
      // Files that are missing or cannot be read or written.
      {"rc_missing", Rc(), Pi(), Page(), Setup::kRcMissing, 1, {":cannot open file !!"}, -1, false},
      {"paperinf_missing", Rc(), Pi(), Page(), Setup::kPaperInfMissing, 1, {":cannot open file !!"}, -1, false},
      {"rc_unreadable", Rc(), Pi(), Page(), Setup::kRcIsDirectory, 1, {":cannot open file !!"}, -1, false},
      {"replay_dir_unusable", Rc({{"Copies", "2"}}), Pi(), Page(), Setup::kTmpDirUnusable, 1,
       {"ERROR: Unable to create a temporay file"}, -1, false},
  };
}

class FilterBadInput : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    if (!hostile::HavePrivateRoot()) GTEST_SKIP() << "needs a build with a private root (LABEL_ROOT_PREFIX)";
    hostile::MakeFixedDirs();
    hostile::ClearSpool();
    testutil::MakeDirs(tmp_);
  }
  void TearDown() override {
    if (moved_) {
      ::unlink(kSpool.c_str());
      ::rename((kSpool + ".away").c_str(), kSpool.c_str());
    }
    hostile::ClearSpool();
  }

  const std::string kSpool = fixedpaths::kVarTmpDir;
  testutil::TempDir dir_;
  const std::string rc_ = dir_ / "rc";
  const std::string pi_ = dir_ / "paperinf";
  const std::string tmp_ = dir_ / "tmp";
  bool moved_ = false;
};

TEST_P(FilterBadInput, StatusMessagesOutputAndFiles) {
  const Row& row = GetParam();
  testutil::WriteFile(rc_, row.rc);
  testutil::WriteFile(pi_, row.paperinf);
  std::string rc_path = rc_, tmp = tmp_;
  switch (row.setup) {
    case Setup::kRcMissing: rc_path = dir_ / "no-such-rc"; break;
    case Setup::kPaperInfMissing: ::unlink(pi_.c_str()); break;
    case Setup::kRcIsDirectory:
      rc_path = dir_ / "rc-dir";
      testutil::MakeDirs(rc_path);
      break;
    case Setup::kSpoolDirUnusable:
      // A file where the spool directory should be: nothing can be made in it.
      ASSERT_EQ(::rename(kSpool.c_str(), (kSpool + ".away").c_str()), 0);
      moved_ = true;
      testutil::WriteFile(kSpool, "not a directory\n");
      break;
    case Setup::kTmpDirUnusable: tmp = dir_ / "no-such-dir"; break;
    case Setup::kNone: break;
  }

  const testutil::RunResult r =
      testutil::RunProgram(LABELFILTER_PATH, {"labelfilter", "-P", "lw", "-pi", pi_, "-rc", rc_path, "-out", "cat"},
                           {row.input, {"TMPDIR=" + tmp}, ""});
  EXPECT_EQ(r.status, row.status) << r.err;
  for (const std::string& m : row.messages) EXPECT_NE(r.err.find(m), std::string::npos) << "no \"" << m << "\" in\n" << r.err;
  EXPECT_EQ(r.err.find(kReady) != std::string::npos, row.ready) << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  if (row.sheets < 0) {
    EXPECT_EQ(r.out.size(), 0u);
  } else {
    const auto decoded = labelimaging::DecodeStream(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(r.out.data()), r.out.size()));
    EXPECT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
    EXPECT_EQ(decoded.sheets.size(), static_cast<size_t>(row.sheets));
  }
  // The filter only reads the settings files.
  EXPECT_BYTES_EQ(row.rc, testutil::ReadFile(rc_));
  if (row.setup != Setup::kPaperInfMissing) EXPECT_BYTES_EQ(row.paperinf, testutil::ReadFile(pi_));
  // A job that ended (not terminated) leaves no spool file, and the copy
  // replay file is gone. A failed sheet takes the termination path, which
  // keeps its spool files, as the spooler's own SIGTERM does.
  if (row.status != 1 || row.setup != Setup::kTmpDirUnusable) {
    EXPECT_EQ(hostile::SpoolEntries(), std::vector<std::string>{});
  }
  EXPECT_EQ(hostile::ListDir(tmp_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Rows, FilterBadInput, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A spool directory where no file can be created: every sheet fails to
// start, nothing is delivered, so the job must not be reported as printed.
TEST(FilterSpool, UnusableSpoolDirectoryIsNotReportedAsPrinted) {
  if (!hostile::HavePrivateRoot()) GTEST_SKIP() << "needs a build with a private root (LABEL_ROOT_PREFIX)";
  hostile::MakeFixedDirs();
  const std::string spool = fixedpaths::kVarTmpDir;
  testutil::TempDir dir;
  testutil::WriteFile(dir / "rc", hostile::RcText());
  testutil::WriteFile(dir / "pi", hostile::PaperInfText(70, 6));
  ASSERT_EQ(::rename(spool.c_str(), (spool + ".away").c_str()), 0);
  testutil::WriteFile(spool, "not a directory\n");
  const testutil::RunResult r = testutil::RunProgram(
      LABELFILTER_PATH, {"labelfilter", "-P", "lw", "-pi", dir / "pi", "-rc", dir / "rc", "-out", "cat"},
      {hostile::PpmPage(70, 6, 1), {"TMPDIR=" + dir.path()}, ""});
  ::unlink(spool.c_str());
  ASSERT_EQ(::rename((spool + ".away").c_str(), spool.c_str()), 0);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("ERROR: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("The printer is ready to print."), std::string::npos) << r.err;
}

}  // namespace
