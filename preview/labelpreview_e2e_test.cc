// End-to-end tests of the labelpreview program: exit statuses, messages,
// summaries and the files it writes.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/job_stream_maker.h"
#include "tests/testutil.h"

namespace {

using testutil::LineWithDots;
using testutil::MakeJob;
using testutil::TestSheet;
using testutil::RunProgram;

// Each test runs the program through RunProgram and judges it by its exit status, its two output
// streams and the files left in a temporary directory. TwoSheetJob supplies the well-formed input,
// and the malformed cases change, cut or extend its bytes, so their expected offsets depend on its
// exact layout. A change to that job therefore moves the byte numbers expected in several tests.
// The argument lists start with the program's name, as argv does.
const std::string kProgram = LABELPREVIEW_PATH;

// The working directory matters to runs that give neither FILE nor -o, because their default
// prefix is a relative name.
testutil::RunOptions Input(std::string stream, std::string cwd = "") {
  testutil::RunOptions options;
  options.stdin_data = std::move(stream);
  options.cwd = std::move(cwd);
  return options;
}

std::string TwoSheetJob() {
  TestSheet a;
  a.lines = {LineWithDots({29}), {}, LineWithDots({98})};
  TestSheet b;  // no lines
  return MakeJob({a, b});
}

TEST(LabelpreviewTest, SummarizesAndPicturesAWellFormedJob) {
  testutil::TempDir dir;
  const auto r = RunProgram(kProgram, {"labelpreview", "-o", dir / "out", "--pbm", "--scale", "2"},
                            Input(TwoSheetJob()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "sheet 1 of 2: bytes 0 to 100 (101 bytes), ends with 0x0C\n"
            "  media:       tape, 12 mm (printable 70 dots, dots 29 to 98)\n"
            "  resolution:  180 dpi\n"
            "  mirror:      off\n"
            "  auto cut:    off\n"
            "  chain:       off\n"
            "  no-cut:      on\n"
            "  margin:      14 dots (1.98 mm)\n"
            "  compression: on (run-length)\n"
            "  lines:       3, 1 of them blank (label length 0.42 mm at 180 dpi)\n"
            "  picture:     " + dir / "out" + "-1.png\n"
            "  raster:      " + dir / "out" + "-1.pbm\n"
            "sheet 2 of 2: bytes 101 to 182 (82 bytes), ends with 0x1A\n"
            "  media:       tape, 12 mm (printable 70 dots, dots 29 to 98)\n"
            "  resolution:  180 dpi\n"
            "  mirror:      off\n"
            "  auto cut:    off\n"
            "  chain:       off\n"
            "  no-cut:      on\n"
            "  margin:      14 dots (1.98 mm)\n"
            "  compression: on (run-length)\n"
            "  lines:       0, 0 of them blank (label length 0.00 mm at 180 dpi)\n"
            "  picture:     none (no lines)\n"
            "job: 2 sheets, well formed\n");
  const std::string pbm = testutil::ReadFile(dir / "out-1.pbm");
  EXPECT_EQ(pbm.substr(0, pbm.find('\n')), "P1");
  // PBM gives the width first: 128 dots across, then 3 rows, one per raster line. The scale of 2
  // applies to the PNG alone.
  EXPECT_NE(pbm.find("\n128 3\n"), std::string::npos);
  png_image image{};
  // libpng's simplified reader wants a zeroed struct with the version set before reading begins.
  image.version = PNG_IMAGE_VERSION;
  const std::string png = testutil::ReadFile(dir / "out-1.png");
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  // The picture runs along the tape, so 3 lines times scale 2 give the width and 128 dots times 2
  // the height.
  EXPECT_EQ(image.width, 6u);
  EXPECT_EQ(image.height, 256u);
  // Only the header was read; without png_image_finish_read the reader's state has to be freed
  // here.
  png_image_free(&image);
  EXPECT_FALSE(testutil::FileExists(dir / "out-2.png"));
}

TEST(LabelpreviewTest, NamesThePicturesAfterTheInputFile) {
  testutil::TempDir dir;
  testutil::WriteFile(dir / "job.bin", TwoSheetJob());
  auto r = RunProgram(kProgram, {"labelpreview", "-q", dir / "job.bin"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(testutil::FileExists(dir / "job-1.png"));
  EXPECT_FALSE(testutil::FileExists(dir / "job-1.pbm"));

  testutil::TempDir other;
  // The check-only run must come first: after the writing run below, the file would exist in any
  // case.
  r = RunProgram(kProgram, {"labelpreview", "--check", "--quiet"}, Input(TwoSheetJob(), other.path()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(testutil::FileExists(other / "labelpreview-1.png"));
  r = RunProgram(kProgram, {"labelpreview", "-q"}, Input(TwoSheetJob(), other.path()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(testutil::FileExists(other / "labelpreview-1.png"));
}

TEST(LabelpreviewTest, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  testutil::TempDir dir;
  testutil::WriteFile(dir / "victim", "keep");
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "out-1.png").c_str()), 0);
  const auto r = RunProgram(kProgram, {"labelpreview", "-q", "-o", dir / "out"}, Input(TwoSheetJob()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testutil::ReadFile(dir / "victim"), "keep");
  // lstat looks at the name itself; stat would follow a remaining link to the victim and report a
  // regular file too.
  struct stat st {};
  ASSERT_EQ(lstat((dir / "out-1.png").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(LabelpreviewTest, RefusesMalformedStreamsWithPlaceAndStatus) {
  const std::string good = TwoSheetJob();  // sheet 1: bytes 0-100, page end at 100
  const struct {
    const char* name;
    std::string stream;
    const char* message;
  } kCases[] = {
      {"byte count off by one", [&] { std::string s = good; s[4] = 102; return s; }(),
       "sheet 1, command part, byte 4: the job information block gives a byte count of 102, the sheet has 101 "
       "bytes"},
      {"truncated line", good.substr(0, 85),
       "sheet 1, line 1, byte 81: the raster line command announces 6 data bytes, the stream holds only 1"},
      {"0x1A before the last sheet", [&] { std::string s = good; s[100] = 0x1A; return s; }(),
       "sheet 1, after line 3, byte 100: page end byte 0x1A ends the job, but another sheet follows at byte 101"},
      {"trailing bytes", good + "xy", "sheet 2, after the command part, byte 183: trailing bytes after the job's end "
                                      "byte 0x1A: 2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testutil::TempDir dir;
    const auto r = RunProgram(kProgram, {"labelpreview", "-q", "-o", dir / "out"}, Input(c.stream));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("labelpreview: ") + c.message + "\n");
  }
}

TEST(LabelpreviewTest, ReportsCommandLineAndFileFaults) {
  auto r = RunProgram(kProgram, {"labelpreview", "--help"});
  EXPECT_EQ(r.status, 0);
  // With position 0, rfind can match only at the start, which makes this a prefix test.
  EXPECT_EQ(r.out.rfind("Usage: labelpreview [options] [FILE]\n", 0), 0u);

  const struct {
    std::vector<std::string> argv;
    const char* first_line;
  } kBad[] = {
      {{"labelpreview", "--frobnicate"}, "labelpreview: unknown option --frobnicate"},
      {{"labelpreview", "--scale", "17"}, "labelpreview: scale 17 is not a number from 1 to 16"},
      {{"labelpreview", "--scale", "0"}, "labelpreview: scale 0 is not a number from 1 to 16"},
      {{"labelpreview", "-o"}, "labelpreview: option -o needs a value"},
      {{"labelpreview", "a", "b"}, "labelpreview: more than one input file: b"},
  };
  for (const auto& c : kBad) {
    r = RunProgram(kProgram, c.argv);
    EXPECT_EQ(r.status, 2) << c.first_line;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
    EXPECT_NE(r.err.find("Usage: labelpreview"), std::string::npos);
  }

  testutil::TempDir dir;
  r = RunProgram(kProgram, {"labelpreview", dir / "missing.job"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "labelpreview: cannot open " + dir / "missing.job" + ": No such file or directory\n");
  // The job is well formed, so status 3 comes from the failed file creation alone.
  r = RunProgram(kProgram, {"labelpreview", "-q", "-o", dir / "no/such/dir/out"}, Input(TwoSheetJob()));
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err.rfind("labelpreview: cannot create " + dir / "no/such/dir/out-1.png", 0), 0u);
}

}  // namespace
