// The PNG reader on images made with libpng's writer: pixels as written,
// from memory and from a file alike, and each refusal with its message.
#include "printerapp/png_reader.h"

#include <png.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/testutil.h"

namespace printerapp {
namespace {

std::string WritePng(uint32_t width, uint32_t height, uint32_t format, const std::vector<uint8_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr)) << image.message;
  std::string bytes(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr)) << image.message;
  bytes.resize(size);
  return bytes;
}

std::vector<uint8_t> Pixels(const PngImage& image) {
  return image.pixels ? std::vector<uint8_t>(image.pixels.get(), image.pixels.get() + image.size)
                      : std::vector<uint8_t>();
}

TEST(PngReaderTest, ReadsGreyAndColourFromMemoryAndFiles) {
  struct Case {
    const char* what;
    uint32_t format;
    int channels;
    std::vector<uint8_t> pixels;  // 3 x 2
  } cases[] = {
      {"grey", PNG_FORMAT_GRAY, 1, {0, 50, 100, 150, 200, 255}},
      {"colour", PNG_FORMAT_RGB, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 40, 50, 60, 255, 255, 255}},
  };
  testutil::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string png = WritePng(3, 2, c.format, c.pixels);
    testutil::WriteFile(dir / "image.png", png);
    for (const PngImage& image : {ReadPngBuffer(png.data(), png.size()), ReadPngFile((dir / "image.png").c_str())}) {
      ASSERT_EQ(image.status, PngStatus::kOk) << image.message;
      EXPECT_EQ(image.width, 3u);
      EXPECT_EQ(image.height, 2u);
      EXPECT_EQ(image.channels, c.channels);
      EXPECT_EQ(Pixels(image), c.pixels);
    }
  }
}

// An image with alpha prints on white tape: transparent pixels are white,
// opaque ones as they are, the same every time the image is read.
TEST(PngReaderTest, ComposesAlphaOntoWhite) {
  struct Case {
    const char* what;
    uint32_t format;
    PngPixels asked;
    std::vector<uint8_t> pixels;  // 2 x 1: opaque, then transparent
    std::vector<uint8_t> want;
  } cases[] = {
      {"grey and alpha", PNG_FORMAT_GA, PngPixels::kAsStored, {40, 255, 0, 0}, {40, 255}},
      {"colour and alpha", PNG_FORMAT_RGBA, PngPixels::kAsStored, {10, 20, 30, 255, 0, 0, 0, 0},
       {10, 20, 30, 255, 255, 255}},
      {"colour and alpha as grey", PNG_FORMAT_RGBA, PngPixels::kGrey, {0, 0, 0, 255, 0, 0, 0, 0}, {0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string png = WritePng(2, 1, c.format, c.pixels);
    for (int read = 0; read < 3; ++read) {
      const PngImage image = ReadPngBuffer(png.data(), png.size(), c.asked);
      ASSERT_EQ(image.status, PngStatus::kOk) << image.message;
      EXPECT_EQ(Pixels(image), c.want);
    }
  }
}

TEST(PngReaderTest, GreyAskedForTurnsColourGrey) {
  // Black, white and a grey stay what they are; a colour becomes one grey.
  const std::string png = WritePng(4, 1, PNG_FORMAT_RGB, {0, 0, 0, 255, 255, 255, 128, 128, 128, 255, 0, 0});
  const PngImage image = ReadPngBuffer(png.data(), png.size(), PngPixels::kGrey);
  ASSERT_EQ(image.status, PngStatus::kOk) << image.message;
  EXPECT_EQ(image.channels, 1);
  const std::vector<uint8_t> grey = Pixels(image);
  ASSERT_EQ(grey.size(), 4u);
  EXPECT_EQ(grey[0], 0);
  EXPECT_EQ(grey[1], 255);
  EXPECT_NEAR(grey[2], 128, 1);
  EXPECT_GT(grey[3], 0);
  EXPECT_LT(grey[3], 255);
}

TEST(PngReaderTest, RefusesWithTheJobsMessage) {
  const std::string png = WritePng(3, 2, PNG_FORMAT_GRAY, {0, 50, 100, 150, 200, 255});
  const std::string text = "this is no image";
  const PngImage not_png = ReadPngBuffer(text.data(), text.size());
  EXPECT_EQ(not_png.status, PngStatus::kUnreadable);
  EXPECT_TRUE(not_png.message.starts_with("The PNG document cannot be read: ")) << not_png.message;

  const PngImage large = ReadPngBuffer(png.data(), png.size(), PngPixels::kAsStored, 2);
  EXPECT_EQ(large.status, PngStatus::kTooLarge);
  EXPECT_EQ(large.message, "The PNG image of 3 x 2 pixels is no label (at most 2 x 2, 16777216 pixels in all).");
  EXPECT_FALSE(large.pixels);

  // The header intact, the image data cut off.
  const size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  const std::string cut = png.substr(0, idat + 6);
  const PngImage damaged = ReadPngBuffer(cut.data(), cut.size());
  EXPECT_EQ(damaged.status, PngStatus::kDamaged);
  EXPECT_TRUE(damaged.message.starts_with("The PNG document is damaged: ")) << damaged.message;
}

// A small file may name a huge image (a 430 KB PNG of 20000 x 20000 grey
// pixels): refused by its header, before a pixel is allocated.
TEST(PngReaderTest, TooManyPixelsAreRefusedByTheHeader) {
  const std::string png = WritePng(3, 2, PNG_FORMAT_GRAY, {0, 50, 100, 150, 200, 255});
  struct Case {
    uint32_t width, height;
    bool refused;
  } cases[] = {{20000, 20000, true}, {4097, 4096, true}, {20000, 838, false}, {4096, 4096, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    std::string named = png;
    // IHDR's width and height follow the signature and the chunk's length
    // and type; its CRC is made right again.
    for (int k = 0; k < 4; ++k) {
      named[16 + k] = static_cast<char>(c.width >> (24 - 8 * k));
      named[20 + k] = static_cast<char>(c.height >> (24 - 8 * k));
    }
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(named.data() + 12), 17));
    for (int k = 0; k < 4; ++k) named[29 + k] = static_cast<char>(crc >> (24 - 8 * k));
    const PngImage image = ReadPngBuffer(named.data(), named.size());
    if (c.refused) {
      EXPECT_EQ(image.status, PngStatus::kTooLarge);
      EXPECT_EQ(image.message, "The PNG image of " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                                   " pixels is no label (at most 20000 x 20000, 16777216 pixels in all).");
      EXPECT_FALSE(image.pixels);
    } else {
      // Taken by its header; the data of a 3 x 2 image is too short for it.
      EXPECT_EQ(image.status, PngStatus::kDamaged) << image.message;
    }
  }
}

}  // namespace
}  // namespace printerapp
