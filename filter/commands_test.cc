// Tests of the sheet's spool files: command file, raster file, page end.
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

// The writer of a sheet on 12 mm tape with the filter's defaults.
labelimaging::SheetWriter Writer() {
  labelimaging::SheetSettings settings;
  settings.tape = labelimaging::FindTape("tzS12mm");
  return labelimaging::SheetWriter(settings, labelimaging::HalftoneMethod::kThreshold);
}

// Its command part as spooled: the byte count is filled in at delivery.
std::string Part(uint32_t byte_count = kSpooledByteCount) {
  uint8_t out[labelimaging::kCommandPartSize];
  Writer().BuildCommandPart(byte_count, out);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocSendBuffer(&buf_));
    ResetSpoolState(&spool_, dir_.path(), 4242);
  }
  std::string File(int n) { return testutil::ReadFile(SpoolFilePath(dir_.path(), 4242, n)); }

  testutil::TempDir dir_;
  SendBuffer buf_;
  SpoolState spool_;
};

TEST_F(SheetTest, ThreeSheetsEndWithOCOCThen1A) {
  const labelimaging::SheetWriter writer = Writer();
  for (int sheet = 0; sheet < 3; ++sheet) {
    if (sheet > 0) EndSheet(&spool_, &buf_, false);
    ASSERT_TRUE(StartSheet(writer, &spool_, &buf_));
    const uint8_t line = 0x5A;
    AppendToSendBuffer(&buf_, &spool_, 1, &line);
  }
  EndSheet(&spool_, &buf_, true);
  EXPECT_EQ(spool_.next, 6);
  for (int sheet = 0; sheet < 3; ++sheet) {
    EXPECT_BYTES_EQ(Part(), File(2 * sheet));
    EXPECT_BYTES_EQ(std::string("Z") + (sheet < 2 ? "\x0C" : "\x1A"), File(2 * sheet + 1));
  }
}

TEST_F(SheetTest, EmptyPageIsCommandPartThen1A) {
  ASSERT_TRUE(StartSheet(Writer(), &spool_, &buf_));
  EndSheet(&spool_, &buf_, true);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_TRUE(DeliverSpoolFiles(&spool_, out[1], labelimaging::kByteCountOffset));
  ::close(out[1]);
  char data[200];
  const ssize_t n = ::read(out[0], data, sizeof data);
  ::close(out[0]);
  const std::string expected = Part(82) + '\x1A';  // 81 command bytes and the page end
  EXPECT_BYTES_EQ(expected, std::string(data, n > 0 ? static_cast<size_t>(n) : 0));
}

// A sheet whose last flush fails (the file may not grow past 200 bytes):
// what fitted is in the raster file, the rest of the lines stays staged
// without the page end byte, which could not be written either.
TEST_F(SheetTest, FailedLastFlushKeepsOnlyTheLinesStaged) {
  ASSERT_TRUE(StartSheet(Writer(), &spool_, &buf_));
  const std::string lines(250, 'L');
  ASSERT_TRUE(AppendToSendBuffer(&buf_, &spool_, lines.size(), reinterpret_cast<const uint8_t*>(lines.data())));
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
  EXPECT_EQ(spool_.next, 2);
}

TEST_F(SheetTest, EndWithoutOpenSheetWritesNothing) {
  EndSheet(&spool_, &buf_, true);
  EXPECT_EQ(spool_.next, 0);
  EXPECT_FALSE(testutil::FileExists(SpoolFilePath(dir_.path(), 4242, 0)));
}

TEST_F(SheetTest, UnwritableSpoolDirectoryFailsTheSheet) {
  ResetSpoolState(&spool_, dir_ / "missing", 4242);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(StartSheet(Writer(), &spool_, &buf_));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ERROR: Send command failed.\nERROR: Initializing printer for new job failed.\n");
}

}  // namespace
}  // namespace labelfilter
