// Tests of the raster line commands and their run-length encoding.
#include "imaging/raster_encode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/tapes.h"
#include "tests/testutil.h"

namespace labelimaging {
namespace {

using testutil::Hex;

// Checks single commands against bytes written out by hand, then whole bitmaps against a slow
// second encoder. Compress builds a line command around its data and runs CompressLine on it, so
// the tables compare header and data together. Collect is the sink that gathers what
// EncodeRasterLines writes, and PlainEncode gives the expected bytes for the same bitmap and
// layout. PlainEncode calls CompressLine too, so a mistake in the run-length code shows in the
// tests with literal bytes and not in that comparison.
std::string Compress(const std::string& data) {
  uint8_t cmd[kLineCmdSize + 200] = {0x47, static_cast<uint8_t>(data.size() & 0xFF),
                                     static_cast<uint8_t>(data.size() >> 8)};
  std::copy(data.begin(), data.end(), cmd + 3);
  int length = 3 + static_cast<int>(data.size());
  CompressLine(cmd, &length);
  return std::string(reinterpret_cast<const char*>(cmd), static_cast<size_t>(length));
}

TEST(CompressLineTest, Table) {
  struct Case {
    const char* data;
    const char* encoded;  // whole command
  };
  // A repeat is coded as 257 - r and the byte, so sixteen 77s give 257 - 16 = F1. A literal
  // stretch is its length less one and then its bytes. It stops before the last data byte, which
  // goes out as 00 and itself unless a repeat covers it. So 41 42 43 becomes 01 41 42 and 00 43,
  // five bytes, the 05 in the header.
  const Case cases[] = {
      {"41 42 43", "47 05 00 01 41 42 00 43"},
      {"41 42", "47 04 00 00 41 00 42"},
      {"41", "47 02 00 00 41"},
      {"41 42 42 43", "47 06 00 00 41 FF 42 00 43"},
      {"41 41 41 41", "47 02 00 FD 41"},
      {"77 77 77 77 77 77 77 77 77 77 77 77 77 77 77 77", "47 02 00 F1 77"},
      {"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",
       "47 12 00 0E 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 00 0F"},
      {"00 00 00 00 00 00 08 00 00 00 00 00 00 00 00 00", "47 06 00 FB 00 00 08 F8 00"},
      {"41 42 42", "47 04 00 00 41 FF 42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_BYTES_EQ(Hex(c.encoded), Compress(Hex(c.data)));
  }
}

TEST(CompressLineTest, SizeLimits) {
  // 124 data bytes (a command of 127) are encoded; 125 (128) are left alone.
  const std::string same124(124, 'A');
  // One repeat covers all the data: 257 - 124 = 133, which is 85 in hex.
  EXPECT_BYTES_EQ(Hex("47 02 00 85 41"), Compress(same124));
  const std::string same125(125, 'A');
  // The explicit 3 keeps the zero high byte of the length, which a plain C string would end at.
  EXPECT_BYTES_EQ(std::string("\x47\x7D\x00", 3) + same125, Compress(same125));
}

// The three header bytes alone are below the minimum of 4, so not even the length field is
// rewritten.
TEST(CompressLineTest, EmptyCommandUnchanged) { EXPECT_BYTES_EQ(Hex("47 00 00"), Compress("")); }

TEST(IsBlankLineTest, Table) {
  // The length is tested before the data is read, so the null pointer is never followed.
  EXPECT_TRUE(IsBlankLine(nullptr, 0));
  const uint8_t one[1] = {0xFF};
  EXPECT_TRUE(IsBlankLine(one, 1));
  const uint8_t zeros[16] = {};
  EXPECT_TRUE(IsBlankLine(zeros, 16));
  uint8_t last[16] = {};
  // With an even length the last byte belongs to a whole word and must be seen.
  last[15] = 1;
  EXPECT_FALSE(IsBlankLine(last, 16));
  const uint8_t odd[3] = {0, 0, 1};  // the odd last byte is not a whole word
  EXPECT_TRUE(IsBlankLine(odd, 3));
}

class Collect : public ByteSink {
 public:
  // Accepting every write keeps the encoder from stopping early. The call count shows how the
  // bytes were split into writes.
  bool Write(const uint8_t* data, size_t length) override {
    out.append(reinterpret_cast<const char*>(data), length);
    ++calls;
    return true;
  }
  std::string out;
  int calls = 0;
};

// The encoder as plainly written, one dot and one byte at a time.
std::string PlainEncode(const BitmapView& bitmap, int line_count, const LineLayout& layout, bool compress) {
  std::string out;
  if (layout.line_bytes == 0) return out;
  const int line_bytes = layout.line_bytes <= kMaxLineBytes ? layout.line_bytes : kMaxLineBytes;
  int dots = layout.printable_dots < bitmap.width ? layout.printable_dots : bitmap.width;
  // With first dot 130 on a 16-byte line this gives 128 - 130 = -2, so the dot loop does not run
  // and the line stays blank.
  if (layout.first_dot + dots > line_bytes * 8) dots = line_bytes * 8 - layout.first_dot;
  for (int y = 0; y < line_count; ++y) {
    if (y >= bitmap.height) {
      out += 'Z';
      continue;
    }
    uint8_t cmd[kLineCmdSize] = {kRasterLineCmd, static_cast<uint8_t>(line_bytes & 0xFF),
                                 static_cast<uint8_t>(line_bytes >> 8)};
    const uint8_t* row = bitmap.bits + static_cast<size_t>(y) * bitmap.row_bytes;
    for (int x = 0; x < dots; ++x) {
      if (row[x >> 3] & (0x80u >> (x & 7))) {
        // With first dot 3, bitmap dot 6 lands on line dot 9, which is bit 0x40 of data byte 1.
        const int d = layout.first_dot + x;
        cmd[3 + (d >> 3)] |= static_cast<uint8_t>(0x80u >> (d & 7));
      }
    }
    bool blank = true;
    // Follows IsBlankLine in looking at byte pairs only: of 3 line bytes the third does not count.
    for (int i = 0; i < (line_bytes / 2) * 2; ++i) blank = blank && cmd[3 + i] == 0;
    if (line_bytes <= 1 || blank) {
      out += 'Z';
      continue;
    }
    int length = 3 + line_bytes;
    if (compress) CompressLine(cmd, &length);
    out.append(reinterpret_cast<const char*>(cmd), static_cast<size_t>(length));
  }
  return out;
}

TEST(EncodeRasterLinesTest, SameCommandsAsThePlainFormForEveryTape) {
  // The fixed seed gives the same bitmaps on every run, so a failure can be repeated.
  std::mt19937 rng(7086);
  std::vector<LineLayout> layouts;
  for (const Tape& t : Tapes()) layouts.push_back(LayoutOf(t));
  layouts.push_back(LayoutOf(kNoTape));
  // Layouts of other shapes: offsets off the byte grid, odd and long lines.
  const LineLayout extra[] = {{3, 40, 16}, {115, 13, 16}, {5, 128, 16}, {7, 300, 70},
                              {1, 9, 3},   {130, 20, 16}, {0, 64, 1},   {60, 8, 80}};
  // The extra shapes reach the clipping: {130, 20, 16} starts past the line's end, {5, 128, 16}
  // loses 5 dots of a wide bitmap, {0, 64, 1} is too short to be anything but blank, and {60, 8,
  // 80} is cut to 70 line bytes.
  layouts.insert(layouts.end(), std::begin(extra), std::end(extra));
  for (const LineLayout& m : layouts) {
    for (int width : {1, 5, 8, 24, 31, 32, 33, 50, 70, 71, 112, 128, 129, 200, 560}) {
      const int height = 40;
      const int row_bytes = (width + 7) / 8;
      std::vector<uint8_t> bits(static_cast<size_t>(row_bytes) * height);
      for (int y = 0; y < height; ++y) {
        const int kind = static_cast<int>(rng() % 4);  // blank, sparse, dense, full rows
        // The random bytes also fill the bits past the width in a row's last byte. At width 5
        // these are three bits, and none of them may reach the line.
        for (int i = 0; i < row_bytes; ++i) {
          uint8_t& b = bits[static_cast<size_t>(y) * row_bytes + i];
          b = kind == 0 ? 0 : kind == 1 ? (rng() % 6 == 0 ? static_cast<uint8_t>(rng()) : 0)
                            : kind == 2 ? static_cast<uint8_t>(rng()) : 0xFF;
        }
      }
      const BitmapView view{bits.data(), width, height, static_cast<size_t>(row_bytes)};
      for (bool compress : {true, false}) {
        SCOPED_TRACE("first dot " + std::to_string(m.first_dot) + " dots " + std::to_string(m.printable_dots) + " width " + std::to_string(width) + " compress " +
                     std::to_string(compress));
        Collect sink;
        // Three lines more than the bitmap has bring in the blank commands after its end.
        EncodeRasterLines(view, height + 3, m, compress, &sink);
        ASSERT_BYTES_EQ(PlainEncode(view, height + 3, m, compress), sink.out);
      }
    }
  }
}

TEST(EncodeRasterLinesTest, ThreePointFiveMmDotZero) {
  // Bitmap row whose only dot is position 0, on media offset 52, 24 dots.
  const uint8_t bits[3] = {0x80, 0, 0};
  BitmapView view{bits, 24, 1, 3};
  Collect sink;
  // Line dot 52 is bit 4 of byte 6, so the data is six zeros, 08 and nine zeros: FB 00, 00 08, F8
  // 00.
  EncodeRasterLines(view, 1, LayoutOf(Tapes()[0]), true, &sink);
  EXPECT_BYTES_EQ(Hex("47 06 00 FB 00 00 08 F8 00"), sink.out);
}

TEST(EncodeRasterLinesTest, UncompressedLine) {
  const uint8_t bits[3] = {0x80, 0, 0};
  BitmapView view{bits, 24, 1, 3};
  Collect sink;
  // The same dot without compression: the header length stays 16 (10 hex) and all data bytes
  // follow.
  EncodeRasterLines(view, 1, LayoutOf(Tapes()[0]), false, &sink);
  EXPECT_BYTES_EQ(Hex("47 10 00 00 00 00 00 00 00 08 00 00 00 00 00 00 00 00 00"), sink.out);
}

TEST(EncodeRasterLinesTest, WhitePageIsBlankCommands) {
  std::vector<uint8_t> bits(300 * 9, 0);
  BitmapView view{bits.data(), 70, 300, 9};
  Collect sink;
  EncodeRasterLines(view, 300, LayoutOf(Tapes()[3]), true, &sink);
  EXPECT_BYTES_EQ(std::string(300, 'Z'), sink.out);
  // Each blank line is a write of its own; the output bytes alone would not show that.
  EXPECT_EQ(sink.calls, 300);
}

TEST(EncodeRasterLinesTest, LinesBeyondTheBitmapAreBlank) {
  const uint8_t bits[1] = {0xFF};
  BitmapView view{bits, 8, 1, 1};
  Collect sink;
  EncodeRasterLines(view, 3, LayoutOf(Tapes()[5]), true, &sink);  // 24 mm: offset 0
  // The first line is FF and fifteen zeros: 00 FF, then 257 - 15 = F2 and 00.
  EXPECT_BYTES_EQ(Hex("47 04 00 00 FF F2 00 5A 5A"), sink.out);
}

TEST(EncodeRasterLinesTest, DotsBeyondPrintableWidthAreDropped) {
  // 32 dots wide bitmap on 3.5 mm tape (24 printable): only dot 0..23 count.
  const uint8_t wide[4] = {0x00, 0x00, 0x00, 0xFF};
  BitmapView view{wide, 32, 1, 4};
  Collect sink;
  // The dots are cut to the smaller of 24 and 32 before the blank test, so the set dots 24 to 31
  // do not count and the line is sent as blank.
  EncodeRasterLines(view, 1, LayoutOf(Tapes()[0]), true, &sink);
  EXPECT_BYTES_EQ("Z", sink.out);
}

TEST(EncodeRasterLinesTest, TapeWithoutDotsSendsNothing) {
  const uint8_t bits[1] = {0xFF};
  BitmapView view{bits, 8, 1, 1};
  Collect sink;
  EncodeRasterLines(view, 5, LayoutOf(kNoTape), true, &sink);
  // Counting calls also rules out writes of zero bytes, which the output would not show.
  EXPECT_EQ(sink.calls, 0);
}

}  // namespace
}  // namespace labelimaging
