// Tests of band rendering and page trimming on a job record of their own:
// band counts, the copy replay file, early end of input and the trim file.
#include "filter/render.h"

#include <gtest/gtest.h>

#include <string>

#include "filter/commands.h"
#include "filter/job.h"
#include "filter/termination.h"
#include "filter/trim_page.h"
#include "tests/testutil.h"

namespace labelfilter {
namespace {

// Darkness 255 (black) or 0 (white) pixels as RGB.
std::string Rows(int width, const std::string& kinds) {
  std::string out;
  // Samples of 0 read back as darkness 255 and samples of 255 as 0, so 'B' maps to zero bytes.
  for (char k : kinds) out += std::string(static_cast<size_t>(width) * 3, k == 'B' ? '\0' : '\xFF');
  return out;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocSendBuffer(&job_.send));
    ResetSpoolState(&job_.spool, dir_.path(), 99);
    job_.trim.path = dir_ / "trim";
    JobSettings& settings = job_.settings;
    settings.sheet.tape = labelimaging::FindTape("tzS24mm");  // 128 dots from dot 0
    settings.sheet.compress = false;
    settings.halftone = labelimaging::HalftoneMethod::kThreshold;
    // The writer is built last because it takes the tape, compression and halftone set just above.
    job_.writer = std::make_unique<labelimaging::SheetWriter>(settings.sheet, settings.halftone);
  }
  void Geometry(int width, int height) {
    // Both copies start equal, but trimming changes the height in job_.page, which the trim tests
    // check.
    job_.settings.page = job_.page = labelimaging::PageGeometry{width, height};
  }
  // Renders one sheet; gives its raster file.
  std::string Sheet() {
    EXPECT_TRUE(StartSheet(*job_.writer, &job_.spool, &job_.send));
    EXPECT_TRUE(RenderPage(&job_));
    // Taken before EndSheet, since closing a spool file advances the number and the path would
    // then name the wrong file.
    const int raster = job_.spool.next;
    EndSheet(&job_.spool, &job_.send, true);
    return testutil::ReadFile(SpoolFilePath(dir_.path(), 99, raster));
  }
  // The uncompressed raster lines of rows of black or white dots (width 8).
  static std::string Lines(const std::string& kinds) {
    std::string out;
    // A black row is 19 bytes: the command 0x47, the length 16 with its low byte first, 0xFF for
    // the eight dots, then 15 empty bytes. The explicit count of 4 is needed because the literal
    // contains a zero byte.
    for (char k : kinds) out += k == 'B' ? std::string("\x47\x10\x00\xFF", 4) + std::string(15, '\0') : "Z";
    return out + "\x1A";
  }

  testutil::TempDir dir_;
  Job job_;
};

TEST_F(RenderTest, BandsReadExactlyThePage) {
  struct Case {
    int width, height;
  };
  // The heights cover a partial last band (1000 = 512 + 488), whole bands only, and pages shorter
  // than one band.
  const Case cases[] = {{8, 1000}, {8, 1024}, {8, 512}, {8, 300}, {100, 3}};
  for (const Case& c : cases) {
    Geometry(c.width, c.height);
    job_.input = std::make_unique<InputStream>(InputStream::FromBytes(Rows(c.width, std::string(c.height, 'W'))));
    const std::string raster = Sheet();
    EXPECT_EQ(raster, std::string(static_cast<size_t>(c.height), 'Z') + "\x1A");
    EXPECT_EQ(job_.input->available(), 0u);  // exactly the page was read
  }
}

TEST_F(RenderTest, CopiesComeFromTheReplayFileAndTheInputIsReadOnce) {
  Geometry(8, 600);  // two bands
  std::string kinds(600, 'W');
  // One dot row in the first band, one in the second and one on the very last line, so a lost or
  // swapped band shows up.
  kinds[3] = kinds[520] = kinds[599] = 'B';
  // The four extra bytes must remain after every copy; a later copy that read the input would
  // consume them.
  job_.input = std::make_unique<InputStream>(InputStream::FromBytes(Rows(8, kinds) + "rest"));
  ASSERT_TRUE(job_.replay.Create(dir_.path().c_str()));
  for (int copy = 0; copy < 3; ++copy) {
    job_.copy_index = copy;
    // Recording leaves the file position at the end, and so does each replay, so every later copy
    // has to go back to the first row.
    if (copy > 0) job_.replay.Rewind();
    EXPECT_BYTES_EQ(Lines(kinds), Sheet());
    EXPECT_EQ(job_.input->available(), 4u);
  }
  job_.replay.Close();
}

TEST_F(RenderTest, LaterCopyWithoutReplayFileFails) {
  Geometry(8, 4);
  job_.input = std::make_unique<InputStream>(InputStream::FromBytes(Rows(8, "BBBB")));
  // Index 1 makes the rows come from the replay file. None was created, so Replay fails at once
  // and the input keeps all its bytes.
  job_.copy_index = 1;
  ASSERT_TRUE(StartSheet(*job_.writer, &job_.spool, &job_.send));
  EXPECT_FALSE(RenderPage(&job_));
  EXPECT_EQ(job_.input->available(), Rows(8, "BBBB").size());
  EndSheet(&job_.spool, &job_.send, true);
}

TEST_F(RenderTest, InputEndingInTheSecondBandKeepsTheFirstAndAllLines) {
  Geometry(8, 600);
  std::string kinds(600, 'B');
  // 550 rows fill the first band but give only 38 of the 88 rows in the second. An incomplete band
  // is dropped whole, so those 38 black rows come out blank.
  job_.input = std::make_unique<InputStream>(InputStream::FromBytes(Rows(8, kinds.substr(0, 550))));
  EXPECT_BYTES_EQ(Lines(std::string(512, 'B') + std::string(88, 'W')), Sheet());
}

TEST_F(RenderTest, TrimmedPageFromTheTrimFile) {
  Geometry(8, 400);
  job_.trimming = true;
  std::string kinds(400, 'W');
  kinds[10] = 'B';
  job_.input = std::make_unique<InputStream>(InputStream::FromBytes(Rows(8, kinds)));
  TrimPage(&job_);
  EXPECT_EQ(job_.trim.source, TrimSource::kFile);
  // Leading blanks go up to row 10, while trailing blanks are cut no further than row 150: rows 10
  // to 149 remain, which is 140.
  EXPECT_EQ(job_.page.height, 140);
  EXPECT_EQ(testutil::ReadFile(job_.trim.path).size(), 140u * 8);
  EXPECT_BYTES_EQ(Lines(kinds.substr(10, 140)), Sheet());
  RemoveTrimFile(&job_.trim);
  EXPECT_FALSE(testutil::FileExists(job_.trim.path));
}

TEST_F(RenderTest, TrimFileThatCannotBeCreatedLeavesTheRowsInMemory) {
  Geometry(8, 1000);
  job_.trimming = true;
  // The parent directory does not exist, so creating the trim file must fail.
  job_.trim.path = dir_ / "missing/trim";
  std::string kinds(1000, 'W');
  for (int y = 100; y < 900; y += 7) kinds[y] = 'B';
  // Steps of seven from 100 end at 898, so row 899 is set by hand to make the content exactly rows
  // 100 to 899, 800 in all.
  kinds[899] = 'B';
  job_.input = std::make_unique<InputStream>(InputStream::FromBytes(Rows(8, kinds)));
  ::testing::internal::CaptureStderr();
  TrimPage(&job_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: Could not open the temporary file for  \n");
  EXPECT_EQ(job_.trim.source, TrimSource::kMemory);
  EXPECT_EQ(job_.page.height, 800);
  EXPECT_BYTES_EQ(Lines(kinds.substr(100, 800)), Sheet());
}

TEST_F(RenderTest, SecondPageTrimsFromTheUntrimmedHeight) {
  Geometry(8, 400);
  job_.trimming = true;
  std::string first(400, 'W'), second(400, 'W');
  first[200] = 'B';
  second[10] = 'B';
  job_.input = std::make_unique<InputStream>(InputStream::FromBytes(Rows(8, first) + Rows(8, second)));
  TrimPage(&job_);
  // Only row 200 has dots, and it lies beyond the floor of 150, so the first page shrinks to a
  // single line. Had the second page started from that height, it could not reach 140.
  EXPECT_BYTES_EQ(Lines("B"), Sheet());
  TrimPage(&job_);
  EXPECT_EQ(job_.page.height, 140);
  EXPECT_BYTES_EQ(Lines(second.substr(10, 140)), Sheet());
}

TEST_F(RenderTest, ShortInputWhileTrimmingGivesBlankRows) {
  Geometry(8, 300);
  job_.trimming = true;
  job_.input = std::make_unique<InputStream>(InputStream::FromBytes(Rows(8, std::string(20, 'B'))));
  TrimPage(&job_);
  // Rows 20..299 never arrived: blank, so the trailing scan stops at the floor.
  EXPECT_EQ(job_.page.height, 150);
  EXPECT_BYTES_EQ(Lines(std::string(20, 'B') + std::string(130, 'W')), Sheet());
}

TEST_F(RenderTest, TerminationRequestStopsRendering) {
  Geometry(8, 4);
  job_.input = std::make_unique<InputStream>(InputStream::FromBytes(Rows(8, "BBBB")));
  // The handler must be in place before the signal is raised, or the default action of SIGTERM
  // would end the test process.
  CatchTerminate();
  ASSERT_TRUE(StartSheet(*job_.writer, &job_.spool, &job_.send));
  ::raise(SIGTERM);  // the handler only raises the flag
  EXPECT_TRUE(TerminateRequested());
  // The flag is checked before each band is fetched and again after the rows, so the sheet fails
  // without staging its lines.
  EXPECT_FALSE(RenderPage(&job_));
  // The flag is global to the process; left set, it would make later RenderPage calls fail too.
  ClearTerminateFlag();
  EndSheet(&job_.spool, &job_.send, true);
  IgnoreTerminate();
}

}  // namespace
}  // namespace labelfilter
