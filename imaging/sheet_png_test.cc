// Tests of the sheet pictures: PNGs are read back with libpng and checked
// pixel by pixel at the places that matter; the PBM text is compared whole.
#include "imaging/sheet_png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "tests/job_stream_maker.h"
#include "tests/testutil.h"

namespace labelimaging {

namespace {

using testutil::LineWithDots;

// Encodes a small known sheet and checks the pixels, sizes and errors that come back. KnownSheet
// makes a print job and decodes it, so the sheet has the layout the decoder gives it. ReadPng
// turns the PNG into an Image of plain RGB, where At takes the line as x and the dot as y. A PNG
// that cannot be read leaves width and height at 0, so the size assertions stop a test before it
// looks up a pixel.
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(uint32_t x, uint32_t y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Image ReadPng(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Image out;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    ADD_FAILURE() << "not a PNG: " << image.message;
    return out;
  }
  // Makes libpng turn palette indexes into three bytes per pixel. It has to be set before
  // PNG_IMAGE_SIZE, which works from the format.
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, as At assumes.
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << "unreadable PNG: " << image.message;
    return out;
  }
  out.width = image.width;
  out.height = image.height;
  return out;
}

// 12 mm tape (printable dots 29 to 98): line 1 has dots 29 and 98, line 2
// none, line 3 dot 0 (outside the printable area) and dot 64.
Sheet KnownSheet() {
  testutil::TestSheet plan;
  plan.lines = {LineWithDots({29, 98}), {}, LineWithDots({0, 64})};
  const DecodedStream decoded = DecodeStream(testutil::Bytes(testutil::MakeJob({plan})));
  EXPECT_TRUE(decoded.ok()) << FormatDecodeError(decoded.error);
  // Throws when the job decoded to no sheet, which ends the test instead of going on with an empty
  // one.
  return decoded.sheets.at(0);
}

TEST(PngWriterTest, OneToOnePictureHasADotPerPixel) {
  std::string png;
  ASSERT_EQ(EncodePng(KnownSheet(), PictureOptions{1}, &png), PictureError::kNone);
  const Image image = ReadPng(png);
  ASSERT_EQ(image.width, 3u);
  ASSERT_EQ(image.height, 128u);
  // Lines count from 0 here. Dots 28 and 29, and 98 and 99, test both sides of each edge of the
  // printable area.
  const struct {
    uint32_t line, dot;
    Rgb colour;
  } kCases[] = {
      {0, 29, kDotColour},         {0, 98, kDotColour},         {0, 30, kTapeColour},
      {0, 28, kOutsideAreaColour}, {0, 99, kOutsideAreaColour}, {1, 29, kTapeColour},
      {1, 0, kOutsideAreaColour},  {2, 0, kOutsideDotColour},   {2, 64, kDotColour},
      {2, 127, kOutsideAreaColour},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "line " << c.line << " dot " << c.dot);
    EXPECT_EQ(image.At(c.line, c.dot), c.colour);
  }
  int black = 0;
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) black += image.At(x, y) == kDotColour;
  // Four dots are set, but dot 0 of the last line lies outside the printable area and is dark red.
  EXPECT_EQ(black, 3);
}

TEST(PngWriterTest, ScaledPictureMakesEveryDotASquare) {
  std::string png;
  ASSERT_EQ(EncodePng(KnownSheet(), PictureOptions{}, &png), PictureError::kNone);
  const Image image = ReadPng(png);
  ASSERT_EQ(image.width, 3u * kDefaultScale);
  ASSERT_EQ(image.height, 128u * kDefaultScale);
  int black = 0;
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) black += image.At(x, y) == kDotColour;
  // Three black dots of 4 by 4 pixels make 48.
  EXPECT_EQ(black, 3 * kDefaultScale * kDefaultScale);
  // One counter walks the whole square: k = 6 is column 2 of row 1.
  for (uint32_t k = 0; k < kDefaultScale * kDefaultScale; ++k) {
    const uint32_t dx = k % kDefaultScale, dy = k / kDefaultScale;
    EXPECT_EQ(image.At(2 * kDefaultScale + dx, 64 * kDefaultScale + dy), kDotColour);
    EXPECT_EQ(image.At(0 * kDefaultScale + dx, 98 * kDefaultScale + dy), kDotColour);
  }
  // The bottom right pixel of dot 28 on the first line, at x 3 and y 115, borders on the black
  // square of dot 29, which starts at y 116. A square one pixel too large would show here.
  EXPECT_EQ(image.At(kDefaultScale - 1, 28 * kDefaultScale + kDefaultScale - 1), kOutsideAreaColour);
}

TEST(PngWriterTest, RefusesWhatCannotBePictured) {
  // The old text shows that a refused call still empties the string.
  std::string png = "old";
  Sheet empty;
  EXPECT_EQ(EncodePng(empty, {}, &png), PictureError::kNoLines);
  EXPECT_TRUE(png.empty());
  EXPECT_EQ(EncodePng(KnownSheet(), PictureOptions{0}, &png), PictureError::kBadScale);
  EXPECT_EQ(EncodePng(KnownSheet(), PictureOptions{kMaxScale + 1}, &png), PictureError::kBadScale);
  Sheet long_sheet;
  // The first line count too wide at scale 16: 62501 * 16 = 1000016, over the limit of 1000000.
  long_sheet.line_count = 62501;
  long_sheet.bitmap.assign(static_cast<size_t>(long_sheet.line_count) * kLineBytes, 0);
  EXPECT_EQ(EncodePng(long_sheet, PictureOptions{16}, &png), PictureError::kTooWide);
}

TEST(PngWriterTest, PlainPbmHoldsTheRasterLines) {
  std::string pbm;
  ASSERT_EQ(EncodePlainPbm(KnownSheet(), &pbm), PictureError::kNone);
  // Builds one text row of 64 digits. Dots of the second half are given less 64, so dot 98 is 34
  // there.
  auto half = [](std::initializer_list<int> ones) {
    std::string s(64, '0');
    for (int d : ones) s[d] = '1';
    return s + "\n";
  };
  // The PBM knows no printable area: dot 0 of the last line is a plain 1, like dot 64, which opens
  // the second half.
  const std::string expected = "P1\n# raster lines of one sheet, one per row, dot 0 at the left\n128 3\n" +
                               half({29}) + half({98 - 64}) + half({}) + half({}) + half({0}) + half({0});
  EXPECT_EQ(pbm, expected);
  Sheet empty;
  EXPECT_EQ(EncodePlainPbm(empty, &pbm), PictureError::kNoLines);
}

}  // namespace
}  // namespace labelimaging
