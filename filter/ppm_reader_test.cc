// Tests of the page header and pixel readers.
#include "filter/ppm_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "imaging/darkness.h"
#include "tests/testutil.h"

namespace labelfilter {
namespace {

using labelimaging::DarknessOf;

// page_index matters where the magic is wrong: the same "P5" input is kMalformed on page 0 and
// kNoMorePages on page 1.
struct HeaderCase {
  const char* name;
  std::string input;
  int page_index;
  PpmHeader expected;
  int next_byte;  // first byte after the header, -1 when not checked
};

TEST(ReadPpmHeaderTest, Table) {
  // Exactly kPpmTokenMax digits, so adding one more crosses the limit. The 70-digit width is still
  // expected to give a page: the limit is on a token's length, not on its numeric value, just as
  // "2#3" passes as a width.
  const std::string long_token(70, '1');
  constexpr PpmHeader kPage = PpmHeader::kPage, kEnd = PpmHeader::kNoMorePages, kBad = PpmHeader::kMalformed;
  const HeaderCase cases[] = {
      {"empty input", "", 0, kEnd, -1},
      {"typical", "P6\n2 3\n255\nX", 0, kPage, 'X'},
      {"comment line first", "# made by hand\nP6\n2 3\n255\nX", 0, kPage, 'X'},
      {"comment after magic", "P6\n# note\n2 3\n255\nX", 0, kPage, 'X'},
      {"comment ended by CR", "P6\r# note\r2 3\r255\rX", 0, kPage, 'X'},
      {"one line", "P6 2 3 255\nX", 0, kPage, 'X'},
      {"pixel byte is whitespace", "P6 2 3 255\n\n", 0, kPage, '\n'},
      {"empty line after magic", "P6\n\n2 3\n255\n", 0, kBad, -1},
      {"space before magic", " P6\n2 3\n255\n", 0, kBad, -1},
      {"two spaces", "P6\n2  3\n255\n", 0, kBad, -1},
      {"space before line end", "P6 \n2 3\n255\n", 0, kBad, -1},
      {"end in height", "P6\n2 3", 0, kBad, -1},
      {"end in comment", "# note", 0, kBad, -1},
      {"single newline", "\n", 1, kBad, -1},
      {"P5 on first page", "P5\n2 3\n255\n", 0, kBad, -1},
      {"P5 on later page", "P5\n2 3\n255\n", 1, kEnd, -1},
      {"hash inside a token", "P6\n2#3 3\n255\nX", 0, kPage, 'X'},
      {"70-character token", "P6\n" + long_token + " 3\n255\nX", 0, kPage, 'X'},
      {"71-character token", "P6\n" + long_token + "1 3\n255\nX", 0, kBad, -1},
      {"71-character magic on later page", std::string(71, 'A') + " ", 1, kBad, -1},
  };
  for (const HeaderCase& c : cases) {
    InputStream in = InputStream::FromBytes(c.input);
    EXPECT_EQ(ReadPpmHeader(&in, c.page_index), c.expected) << c.name;
    // This pins where the header stops: one whitespace byte after the last token belongs to it,
    // the next byte is a pixel. With "255\n\n" the second newline must still be in the stream, or
    // every pixel would shift by a byte.
    if (c.next_byte >= 0) {
      EXPECT_EQ(in.GetChar(), c.next_byte) << c.name;
    }
  }
}

TEST(DarknessTest, BulkReaderEqualsTheDoubleFormulaForEveryColour) {
  // All 16 777 216 colours, a plane of one first sample at a time, through
  // the reader that converts whole blocks: each value must be the double
  // expression computed step by step and truncated.
  std::string plane(3 * 65536, '\0');
  // One plane holds the 256 * 256 pairs of second and third sample, at three bytes a pixel.
  std::vector<uint8_t> dark(65536);
  for (int s0 = 0; s0 < 256; ++s0) {
    // The index packs both samples: i = 0x1234 gives a second sample of 18 and a third of 52. The
    // checking loop unpacks it the same way.
    for (int i = 0; i < 65536; ++i) {
      plane[3 * i] = static_cast<char>(s0);
      plane[3 * i + 1] = static_cast<char>(i >> 8);
      plane[3 * i + 2] = static_cast<char>(i & 0xFF);
    }
    InputStream in = InputStream::FromBytes(plane);
    ASSERT_EQ(ReadGrayPixels(&in, dark.data(), dark.size()), 65536);
    for (int i = 0; i < 65536; ++i) {
      const int s1 = i >> 8, s2 = i & 0xFF;
      // The additions keep this order because rounding in double depends on it, and truncation
      // turns a tiny difference near a whole number into a step of one. Example: 255,0,0 gives t =
      // 28.05, v = 226.95 and darkness 226.
      double t = s0 * 0.11 + s1 * 0.59;
      t = t + s2 * 0.30;
      const double v = 255.0 - t;
      const int expected = static_cast<int>(v);
      // The block reader and the single-pixel DarknessOf are held to the same value, so neither
      // can drift from the other. FAIL leaves the test at the first wrong colour instead of
      // reporting millions.
      if (dark[i] != expected || DarknessOf(static_cast<uint8_t>(s0), static_cast<uint8_t>(s1),
                                            static_cast<uint8_t>(s2)) != expected) {
        FAIL() << "colour " << s0 << "," << s1 << "," << s2 << ": " << int(dark[i]) << ", expected " << expected;
      }
    }
  }
}

TEST(ReadGrayPixelsTest, HeaderThenSixPixels) {
  std::string data = "P6\n2 3\n255\n";
  // White, black, the three pure colours and a mid grey. Pure second sample: 255 - 150.45 =
  // 104.55, stored as 104; pure third: 255 - 76.5 = 178.5, stored as 178.
  const uint8_t px[18] = {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128};
  data.append(reinterpret_cast<const char*>(px), sizeof px);
  InputStream in = InputStream::FromBytes(data);
  ASSERT_EQ(ReadPpmHeader(&in, 0), PpmHeader::kPage);
  uint8_t out[6];
  ASSERT_EQ(ReadGrayPixels(&in, out, 6), 6);
  const uint8_t expected[6] = {0, 255, 226, 104, 178, 127};
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(expected, expected + 6));
  // The input ends right after the 18 pixel bytes, so a clean end here also shows that the pixel
  // read left no byte behind.
  EXPECT_EQ(ReadPpmHeader(&in, 1), PpmHeader::kNoMorePages);
}

// With a count of zero the destination may be null, and the stream must not lose a byte.
TEST(ReadGrayPixelsTest, ZeroPixelsReadsNothing) {
  InputStream in = InputStream::FromBytes("abc");
  EXPECT_EQ(ReadGrayPixels(&in, nullptr, 0), 0);
  EXPECT_EQ(in.GetChar(), 'a');
}

TEST(ReadGrayPixelsTest, ShortInputFailsButKeepsWhatArrived) {
  // Seven bytes are two whole pixels and one stray byte. The two black pixels are stored as 255
  // although the call gives -1; the incomplete third leaves its 9 untouched.
  InputStream in = InputStream::FromBytes(std::string(7, '\0'));
  uint8_t out[3] = {9, 9, 9};
  EXPECT_EQ(ReadGrayPixels(&in, out, 3), -1);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 9);
}

TEST(ReadGrayPixelsTest, PixelsSplitAcrossSmallReadsOfAPipe) {
  // A block size that is not a multiple of three splits pixels between reads.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string data;
  for (int i = 0; i < 100; ++i) {
    data.push_back(static_cast<char>(i));
    data.push_back(static_cast<char>(2 * i));
    data.push_back(static_cast<char>(255 - i));
  }
  // The 300 bytes fit in the pipe's buffer, so this write completes before anything reads.
  ASSERT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
  ::close(fds[1]);
  // The first block of 17 bytes holds five pixels and two bytes of the sixth, whose last byte
  // comes with the next read.
  InputStream in(fds[0], 17);
  uint8_t out[100];
  ASSERT_EQ(ReadGrayPixels(&in, out, 100), 100);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(out[i], DarknessOf(static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(255 - i)));
  }
  // End of input is seen only because the write end was closed before reading; with it open, this
  // read would wait for more data.
  EXPECT_EQ(in.GetChar(), -1);
  ::close(fds[0]);
}

}  // namespace
}  // namespace labelfilter
