// Tests of the command part of a sheet and the sheet's spool files.
#include "filter/commands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "tests/testutil.h"

namespace labelfilter {
namespace {

using testutil::Hex;

PrintContext Context(int media_row) {
  PrintContext ctx;
  ctx.pMedia = &MediaTable[media_row];
  ctx.nCompress = 1;
  ctx.nMarginDots = 14;
  ctx.nNoChain = 1;
  ctx.nNoCut = 1;
  ctx.nResolution = 1;
  return ctx;
}

std::string Part(const PrintContext& ctx) {
  uint8_t out[kCommandPartSize];
  BuildCommandPart(ctx, out);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

TEST(BuildCommandPartTest, DefaultsOnTwelveMillimetreTape) {
  const std::string expected = Hex(
      "3A000000 7D010000 02010001 01000000"
      "4C00 5700 3100 3200 5300 7300 2E00 6400 6C00 6C00"
      "00000000000000000000000000000000000000"
      "0C 01 00"
      "1B69638400 0C0000"
      "1B694D00"
      "1B694B18"
      "1B69640E00"
      "4D02");
  ASSERT_EQ(expected.size(), 81u);
  EXPECT_BYTES_EQ(expected, Part(Context(3)));
}

TEST(BuildCommandPartTest, SettingsCombinations) {
  struct Case {
    const char* name;
    int media_row;
    int mirror, autocut, nochain, nocut, resolution, margin;
    const char* esc_c;  // bytes 58..65
    const char* esc_m;  // bytes 66..69
    const char* esc_k;  // bytes 70..73
    const char* esc_d;  // bytes 74..78
    int tape_at_55;
  };
  const Case cases[] = {
      {"mirror only", 3, 1, 0, 1, 1, 1, 14, "1B 69 63 84 00 0C 00 00", "1B 69 4D 80", "1B 69 4B 18", "1B 69 64 0E 00", 12},
      {"mirror and cut", 3, 1, 1, 1, 1, 1, 14, "1B 69 63 84 00 0C 00 00", "1B 69 4D C0", "1B 69 4B 18", "1B 69 64 0E 00", 12},
      {"cut only", 3, 0, 1, 1, 1, 1, 14, "1B 69 63 84 00 0C 00 00", "1B 69 4D 40", "1B 69 4B 18", "1B 69 64 0E 00", 12},
      {"chain on, cut, 360", 3, 0, 0, 0, 0, 2, 14, "1B 69 63 84 09 0C 00 00", "1B 69 4D 00", "1B 69 4B 40", "1B 69 64 0E 00", 12},
      {"tube at 720", 8, 0, 0, 1, 1, 3, 14, "1B 69 63 84 09 0C 00 00", "1B 69 4D 00", "1B 69 4B 58", "1B 69 64 0E 00", 12},
      {"tube at 180", 8, 0, 0, 1, 1, 1, 14, "1B 69 63 84 11 0C 00 00", "1B 69 4D 00", "1B 69 4B 18", "1B 69 64 0E 00", 12},
      {"3.5 mm is told as 4", 0, 0, 0, 0, 0, 1, 14, "1B 69 63 84 00 04 00 00", "1B 69 4D 00", "1B 69 4B 00", "1B 69 64 0E 00", 4},
      {"margin 1800", 5, 0, 0, 0, 1, 1, 1800, "1B 69 63 84 00 18 00 00", "1B 69 4D 00", "1B 69 4B 10", "1B 69 64 08 07", 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintContext ctx = Context(c.media_row);
    ctx.nMirror = static_cast<int16_t>(c.mirror);
    ctx.nAutoCut = static_cast<int16_t>(c.autocut);
    ctx.nNoChain = static_cast<int16_t>(c.nochain);
    ctx.nNoCut = static_cast<int16_t>(c.nocut);
    ctx.nResolution = static_cast<int16_t>(c.resolution);
    ctx.nMarginDots = static_cast<int16_t>(c.margin);
    const std::string part = Part(ctx);
    EXPECT_BYTES_EQ(Hex(c.esc_c), part.substr(58, 8));
    EXPECT_BYTES_EQ(Hex(c.esc_m), part.substr(66, 4));
    EXPECT_BYTES_EQ(Hex(c.esc_k), part.substr(70, 4));
    EXPECT_BYTES_EQ(Hex(c.esc_d), part.substr(74, 5));
    EXPECT_EQ(static_cast<uint8_t>(part[55]), c.tape_at_55);
  }
}

TEST(BuildCommandPartTest, CompressionOff) {
  PrintContext ctx = Context(3);
  ctx.nCompress = 0;
  EXPECT_BYTES_EQ(Hex("4D 00"), Part(ctx).substr(79, 2));
}

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(AllocSendBuffer(&buf_), 0);
    ResetSpoolState(&spool_, dir_.path(), 4242);
  }
  std::string File(int n) { return testutil::ReadFile(SpoolFilePath(dir_.path(), 4242, n)); }

  testutil::TempDir dir_;
  SendBuffer buf_;
  SpoolState spool_;
};

TEST_F(SheetTest, ThreeSheetsEndWithOCOCThen1A) {
  const PrintContext ctx = Context(3);
  for (int sheet = 0; sheet < 3; ++sheet) {
    if (sheet > 0) EndSheet(&spool_, &buf_, false);
    ASSERT_EQ(StartSheet(ctx, &spool_, &buf_), 0);
    const uint8_t line = 0x5A;
    AppendToSendBuffer(&buf_, &spool_, 1, &line);
  }
  EndSheet(&spool_, &buf_, true);
  EXPECT_EQ(spool_.nNext, 6);
  for (int sheet = 0; sheet < 3; ++sheet) {
    EXPECT_BYTES_EQ(Part(ctx), File(2 * sheet));
    EXPECT_BYTES_EQ(std::string("Z") + (sheet < 2 ? "\x0C" : "\x1A"), File(2 * sheet + 1));
  }
}

TEST_F(SheetTest, EmptyPageIsCommandPartThen1A) {
  const PrintContext ctx = Context(3);
  ASSERT_EQ(StartSheet(ctx, &spool_, &buf_), 0);
  EndSheet(&spool_, &buf_, true);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(DeliverSpoolFiles(&spool_, out[1]), 0);
  ::close(out[1]);
  char data[200];
  const ssize_t n = ::read(out[0], data, sizeof data);
  ::close(out[0]);
  std::string expected = Part(ctx);
  expected[4] = 82;  // 81 command bytes and the page end
  expected[5] = 0;
  expected += '\x1A';
  EXPECT_BYTES_EQ(expected, std::string(data, n > 0 ? static_cast<size_t>(n) : 0));
}

// A sheet whose last flush fails (the file may not grow past 200 bytes):
// what fitted is in the raster file, the rest of the lines stays staged
// without the page end byte, which could not be written either.
TEST_F(SheetTest, FailedLastFlushKeepsOnlyTheLinesStaged) {
  ASSERT_EQ(StartSheet(Context(3), &spool_, &buf_), 0);
  const std::string lines(250, 'L');
  ASSERT_EQ(AppendToSendBuffer(&buf_, &spool_, lines.size(), reinterpret_cast<const uint8_t*>(lines.data())), 0);
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 200;
  void (*old_handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  EndSheet(&spool_, &buf_, true);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old_limit), 0);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(File(1), std::string(200, 'L'));
  EXPECT_EQ(buf_.used, 50);
  EXPECT_EQ(spool_.nNext, 2);
}

TEST_F(SheetTest, EndWithoutOpenSheetWritesNothing) {
  EndSheet(&spool_, &buf_, true);
  EXPECT_EQ(spool_.nNext, 0);
  EXPECT_FALSE(testutil::FileExists(SpoolFilePath(dir_.path(), 4242, 0)));
}

TEST_F(SheetTest, UnwritableSpoolDirectoryFailsTheSheet) {
  ResetSpoolState(&spool_, dir_ / "missing", 4242);
  ::testing::internal::CaptureStderr();
  EXPECT_NE(StartSheet(Context(3), &spool_, &buf_), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ERROR: Send command failed.\nERROR: Initializing printer for new job failed.\n");
}

}  // namespace
}  // namespace labelfilter
