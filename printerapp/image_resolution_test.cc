// An image's own resolution read from its header bytes: PNG pHYs, JPEG
// JFIF density and EXIF resolution, and none from damaged or silent ones.
#include "printerapp/image_resolution.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace printerapp {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

std::string Big32(uint32_t v) { return Bytes({int(v >> 24), int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)}); }
std::string Big16(int v) { return Bytes({v >> 8, v & 255}); }
std::string Little16(int v) { return Bytes({v & 255, v >> 8}); }
std::string Little32(uint32_t v) { return Little16(int(v & 0xFFFF)) + Little16(int(v >> 16)); }

// A PNG head: signature, IHDR, the chunk given, IDAT (CRCs are not read).
std::string Png(const std::string& chunk) {
  const std::string ihdr = Big32(13) + "IHDR" + std::string(13, '\1') + Big32(0);
  return "\x89PNG\r\n\x1a\n" + ihdr + chunk + Big32(0) + "IDAT" + Big32(0);
}
std::string Phys(uint32_t x, uint32_t y, int unit) {
  return Big32(9) + "pHYs" + Big32(x) + Big32(y) + Bytes({unit}) + Big32(0);
}

// A JPEG head: SOI, the segments given, SOS.
std::string Jpeg(const std::string& segments) { return Bytes({0xFF, 0xD8}) + segments + Bytes({0xFF, 0xDA, 0, 2}); }
std::string Jfif(int unit, int x, int y) {
  const std::string body = std::string("JFIF\0", 5) + Bytes({1, 1, unit}) + Big16(x) + Big16(y) + Bytes({0, 0});
  return Bytes({0xFF, 0xE0}) + Big16(static_cast<int>(body.size()) + 2) + body;
}
// EXIF in Intel byte order: IFD0 with XResolution, YResolution (RATIONAL
// after the IFD and its next-IFD offset, at 50 and 58) and ResolutionUnit.
std::string Exif(uint32_t x, uint32_t y, int unit) {
  std::string tiff = "II*" + std::string(1, '\0') + Little32(8) + Little16(3);
  tiff += Little16(282) + Little16(5) + Little32(1) + Little32(50);
  tiff += Little16(283) + Little16(5) + Little32(1) + Little32(58);
  tiff += Little16(296) + Little16(3) + Little32(1) + Little16(unit) + Little16(0);
  tiff += Little32(0) + Little32(x) + Little32(1) + Little32(y) + Little32(1);
  const std::string body = std::string("Exif\0\0", 6) + tiff;
  return Bytes({0xFF, 0xE1}) + Big16(static_cast<int>(body.size()) + 2) + body;
}

struct Case {
  const char* name;
  std::string bytes;
  bool png;
  int x_dpi, y_dpi;  // 0: none named
};

TEST(ImageResolution, FromTheHeader) {
  const std::vector<Case> cases = {
      {"PNG at 300 dpi", Png(Phys(11811, 11811, 1)), true, 300, 300},
      {"PNG at 600 x 300 dpi", Png(Phys(23622, 11811, 1)), true, 600, 300},
      {"PNG with an aspect ratio only", Png(Phys(1, 1, 0)), true, 0, 0},
      {"PNG without pHYs", Png(""), true, 0, 0},
      {"PNG with pHYs after its image data", Png("") + Phys(11811, 11811, 1), true, 0, 0},
      {"PNG cut inside pHYs", Png(Phys(11811, 11811, 1)).substr(0, 40), true, 0, 0},
      {"JPEG JFIF at 300 dpi", Jpeg(Jfif(1, 300, 300)), false, 300, 300},
      {"JPEG JFIF at 118 dots a centimetre", Jpeg(Jfif(2, 118, 118)), false, 300, 300},
      {"JPEG JFIF aspect only, EXIF at 300 dpi", Jpeg(Jfif(0, 1, 1) + Exif(300, 300, 2)), false, 300, 300},
      {"JPEG EXIF in centimetres", Jpeg(Exif(118, 118, 3)), false, 300, 300},
      {"JPEG JFIF before EXIF", Jpeg(Jfif(1, 200, 200) + Exif(72, 72, 2)), false, 200, 200},
      {"JPEG aspect only", Jpeg(Jfif(0, 1, 1)), false, 0, 0},
      {"JPEG EXIF cut short", Jpeg(Exif(300, 300, 2)).substr(0, 30), false, 0, 0},
      {"JPEG EXIF resolution over zero", Jpeg(Exif(0, 0, 2)), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageResolution r = c.png ? PngResolution(c.bytes) : JpegResolution(c.bytes);
    EXPECT_EQ(r.x_dpi, c.x_dpi);
    EXPECT_EQ(r.y_dpi, c.y_dpi);
    EXPECT_EQ(r.known(), c.x_dpi > 0);
  }
}

}  // namespace
}  // namespace printerapp
