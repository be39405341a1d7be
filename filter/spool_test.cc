// Tests of the staging buffer, the spool files and the delivery.
#include "filter/spool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/testutil.h"

namespace labelfilter {
namespace {

// Checks the spool against real files in a temporary directory. The fixture allocates the staging
// buffer and restarts numbering at 0 before each test; its helpers write whole files under
// successive numbers and deliver them into a file that is read back as a string. Tests that need
// staged lines, an unfinished file or a broken output call the spool functions directly. Where
// content matters, files are written in pairs, commands first, because delivery stores a byte
// count in the first file of each pair.
constexpr pid_t kPid = 777;

class SpoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocSendBuffer(&buf_));
    ResetSpoolState(&spool_, dir_.path(), kPid);
  }
  std::string Path(int n) { return SpoolFilePath(dir_.path(), kPid, n); }
  // Takes the next free number, so the order of calls decides which file is the command file and
  // which the raster file of a sheet. The assertions need a void function, and a failure ends only
  // this helper, not the calling test.
  void WriteFileNumbered(const std::string& data) {
    ASSERT_TRUE(OpenSpoolFile(&spool_));
    ASSERT_EQ(WriteSpool(&spool_, data.data(), data.size()), static_cast<long>(data.size()));
    CloseSpoolFile(&spool_);
  }
  // Passes the result out through the pointer, so a test can check both the status and whatever
  // bytes arrived before a failure. The output has its own directory, apart from the spool files.
  std::string Deliver(bool* delivered) {
    testutil::TempDir out_dir;
    const std::string out_path = out_dir / "out";
    fileutil::UniqueFd out(::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    *delivered = DeliverSpoolFiles(&spool_, out.get(), labelimaging::kByteCountOffset);
    return testutil::ReadFile(out_path);
  }

  // Declared before spool_, so it is destroyed after it: the spool's descriptors go first, then
  // the directory.
  testutil::TempDir dir_;
  SendBuffer buf_;
  SpoolState spool_;
};

TEST_F(SpoolTest, NamesCarryProcessAndNumber) {
  EXPECT_EQ(SpoolFilePath("/var/tmp", 123, 4), "/var/tmp/tzlw4100dxpagefile_123_4");
}

TEST_F(SpoolTest, FilesAreCreatedForTheOwnerOnlyAndNotThroughLinks) {
  const std::string target = dir_ / "target";
  testutil::WriteFile(target, "keep");
  // The link takes the name of file 0 before the spool does. Writing through it would change the
  // target's "keep".
  ASSERT_EQ(::symlink(target.c_str(), Path(0).c_str()), 0);
  WriteFileNumbered("abc");
  EXPECT_EQ(testutil::ReadFile(target), "keep");
  struct stat st;
  // lstat looks at the name itself; stat would follow a leftover link and report the target as a
  // regular file.
  ASSERT_EQ(::lstat(Path(0).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SpoolTest, OnlyOneFileOpenAtATime) {
  ASSERT_TRUE(OpenSpoolFile(&spool_));
  EXPECT_FALSE(OpenSpoolFile(&spool_));
  CloseSpoolFile(&spool_);
  EXPECT_EQ(WriteSpool(&spool_, "x", 1), -1);
}

TEST_F(SpoolTest, ByteCountOfASheetWithThousandLineBytes) {
  std::string command(81, '\x11');
  // A nonzero byte inside the count field at offsets 4 to 7, which delivery has to overwrite.
  command[4] = '\x7D';
  WriteFileNumbered(command);
  WriteFileNumbered(std::string(1000, 'Z') + "\x1A");
  bool delivered = false;
  const std::string out = Deliver(&delivered);
  EXPECT_TRUE(delivered);
  ASSERT_EQ(out.size(), 1082u);
  // The count covers both files, including its own four bytes: 81 + 1000 + 1 = 1082 = 0x043A, low
  // byte first.
  EXPECT_BYTES_EQ(std::string("\x3A\x04\x00\x00", 4), out.substr(4, 4));
  EXPECT_BYTES_EQ(command.substr(0, 4), out.substr(0, 4));
  EXPECT_BYTES_EQ(command.substr(8), out.substr(8, 73));
  EXPECT_FALSE(testutil::FileExists(Path(0)));
  EXPECT_FALSE(testutil::FileExists(Path(1)));
}

TEST_F(SpoolTest, MissingFileStopsTheDelivery) {
  for (int i = 0; i < 4; ++i) WriteFileNumbered(std::string(10, static_cast<char>('a' + i)));
  // File 2 opens the second pair, so the first pair can still be delivered in full.
  ASSERT_EQ(::unlink(Path(2).c_str()), 0);
  bool delivered = true;
  ::testing::internal::CaptureStderr();
  const std::string out = Deliver(&delivered);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: Send data failed.\n");
  EXPECT_FALSE(delivered);
  EXPECT_EQ(out.size(), 20u);
  // Only the raster half is compared, since the first ten bytes include the count that delivery
  // wrote.
  EXPECT_EQ(out.substr(10), std::string(10, 'b'));
  EXPECT_TRUE(testutil::FileExists(Path(3)));
}

TEST_F(SpoolTest, LargeSheetFlushesDuringRenderingAndAtTheEnd) {
  ASSERT_TRUE(OpenSpoolFile(&spool_));
  const uint8_t line[19] = {0x47, 0x10, 0x00};
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(AppendToSendBuffer(&buf_, &spool_, sizeof line, line));
  // 862 lines fill 16378 bytes; the 863rd forced one block out.
  EXPECT_EQ(spool_.file_bytes, 862 * 19);
  EXPECT_TRUE(FlushSendBuffer(&buf_, &spool_));
  // The closing flush adds the 138 lines still staged after the block of 862.
  EXPECT_EQ(spool_.file_bytes, 1000 * 19);
  EXPECT_EQ(buf_.used, 0);
}

TEST_F(SpoolTest, FailedFlushDropsStagedBytes) {
  // 862 lines fit below the 16384 limit, so no flush is tried and the absence of an open file goes
  // unnoticed until the next line.
  const uint8_t line[19] = {0x47, 0x10, 0x00};
  for (int i = 0; i < 862; ++i) ASSERT_TRUE(AppendToSendBuffer(&buf_, &spool_, sizeof line, line));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(AppendToSendBuffer(&buf_, &spool_, sizeof line, line));  // no file open
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: Sending data failed!\n");
  EXPECT_EQ(buf_.used, 0);
}

TEST_F(SpoolTest, DeliveryToAClosedPipeFailsInsteadOfRetrying) {
  WriteFileNumbered(std::string(81, 'c'));
  WriteFileNumbered(std::string(200000, 'r'));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // With SIGPIPE ignored, writing to a pipe without a reader fails with EPIPE instead of killing
  // the test process.
  void (*old)(int) = ::signal(SIGPIPE, SIG_IGN);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(DeliverSpoolFiles(&spool_, fds[1], labelimaging::kByteCountOffset));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: Send data failed.\n");
  ::signal(SIGPIPE, old);
  ::close(fds[1]);
  // Nothing reached the output, so nothing was removed.
  EXPECT_TRUE(testutil::FileExists(Path(0)));
  EXPECT_TRUE(testutil::FileExists(Path(1)));
}

// Small files are gathered into blocks; a command file whose byte count
// falls across the end of a block still gets every byte of it.
TEST_F(SpoolTest, ByteCountAcrossABlockBoundary) {
  const size_t kBlock = 64 * 1024;
  const std::string command(81, '\xEE');
  // Command and raster fill 65530 of the 65536 bytes. The second command's count then lies at
  // 65534 to 65537, two bytes on each side of the boundary.
  const std::string raster0(kBlock - 81 - 6, 'a');
  const std::string raster1(40, 'b');
  WriteFileNumbered(command);
  WriteFileNumbered(raster0);
  WriteFileNumbered(command);  // starts 6 bytes before the block's end
  WriteFileNumbered(raster1);
  bool delivered = false;
  const std::string out = Deliver(&delivered);
  EXPECT_TRUE(delivered);
  ASSERT_EQ(out.size(), 2 * command.size() + raster0.size() + raster1.size());
  const uint32_t first = 81 + static_cast<uint32_t>(raster0.size());
  const uint32_t second = 81 + 40;
  auto le = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  std::string expected = command + raster0 + command + raster1;
  expected.replace(4, 4, le(first));
  // The second sheet starts at offset first, so its count field is four bytes further on.
  expected.replace(first + 4, 4, le(second));
  EXPECT_BYTES_EQ(expected, out);
  for (int n = 0; n < 4; ++n) EXPECT_FALSE(testutil::FileExists(Path(n))) << n;
}

TEST_F(SpoolTest, NoSheetDeliversNothing) {
  bool delivered = false;
  // With no file closed there is nothing to open, and an empty job counts as delivered.
  EXPECT_EQ(Deliver(&delivered), "");
  EXPECT_TRUE(delivered);
}

}  // namespace
}  // namespace labelfilter
