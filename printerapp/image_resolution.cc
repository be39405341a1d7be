// Reading an image's own resolution from its header bytes.
#include "printerapp/image_resolution.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>

namespace printerapp {
namespace {

constexpr double kMmPerInch = 25.4;

// Each byte passes through uint8_t because a plain char may be signed and would smear its sign
// over the higher bits. The caller checks that four bytes exist at `at`.
uint32_t Big32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 | static_cast<uint8_t>(b[at + 3]);
}

uint16_t Big16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) << 8 | static_cast<uint8_t>(b[at + 1]));
}

// The range test comes before the rounding, so lround gets only values that fit an int; 0.6 gives
// 0, not 1.
int Rounded(double dpi) { return dpi >= 1 && dpi < 1e6 ? static_cast<int>(std::lround(dpi)) : 0; }

// A TIFF structure's numbers in its own byte order.
struct Tiff {
  std::string_view b;
  bool little;
  // Subtracts rather than adding at + n, which could wrap for a huge offset and pass the test.
  bool Has(size_t at, size_t n) const { return at <= b.size() && n <= b.size() - at; }
  uint16_t U16(size_t at) const {
    return little ? static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8)
                  : Big16(b, at);
  }
  uint32_t U32(size_t at) const {
    return little ? static_cast<uint32_t>(U16(at)) | static_cast<uint32_t>(U16(at + 2)) << 16 : Big32(b, at);
  }
  // A RATIONAL at `offset`; 0 when it lies outside or divides by zero.
  double Rational(uint32_t offset) const {
    if (!Has(offset, 8) || U32(offset + 4) == 0) return 0;
    return static_cast<double>(U32(offset)) / U32(offset + 4);
  }
};

// EXIF's IFD0: XResolution (282), YResolution (283), ResolutionUnit (296:
// 2 inch, 3 centimetre).
ImageResolution ExifResolution(std::string_view tiff_bytes) {
  if (tiff_bytes.size() < 8) return {};
  // The length is given because the mark contains a NUL, where a plain literal would end.
  const bool little = tiff_bytes.substr(0, 4) == std::string_view("II*\0", 4);
  if (!little && tiff_bytes.substr(0, 4) != std::string_view("MM\0*", 4)) return {};
  const Tiff tiff{tiff_bytes, little};
  const uint32_t ifd = tiff.U32(4);
  if (!tiff.Has(ifd, 2)) return {};
  const uint16_t entries = tiff.U16(ifd);
  double x = 0, y = 0;
  // Inches hold when the directory has no unit entry.
  int unit = 2;
  for (uint16_t i = 0; i < entries; ++i) {
    const size_t entry = ifd + 2 + static_cast<size_t>(i) * 12;
    // A directory cut short keeps the values read so far.
    if (!tiff.Has(entry, 12)) break;
    const uint16_t tag = tiff.U16(entry);
    // A RATIONAL takes 8 bytes and the entry's value field has 4, so the field holds an offset;
    // the unit below is short enough to sit in the field itself.
    if (tag == 282) x = tiff.Rational(tiff.U32(entry + 8));
    if (tag == 283) y = tiff.Rational(tiff.U32(entry + 8));
    if (tag == 296) unit = tiff.U16(entry + 8);
  }
  // 118 dots per centimetre become 118 * 2.54 = 299.72, rounded to 300. Any other unit gives 0 for
  // both axes.
  const double per_inch = unit == 3 ? kMmPerInch / 10 : unit == 2 ? 1 : 0;
  return {Rounded(x * per_inch), Rounded(y * per_inch)};
}

// JFIF's APP0: units 1 dots per inch, 2 dots per centimetre (0: an
// aspect ratio only).
ImageResolution JfifResolution(std::string_view segment) {
  if (segment.size() < 12 || segment.substr(0, 5) != std::string_view("JFIF\0", 5)) return {};
  const int unit = static_cast<uint8_t>(segment[7]);
  const double per_inch = unit == 1 ? 1 : unit == 2 ? kMmPerInch / 10 : 0;
  return {Rounded(Big16(segment, 8) * per_inch), Rounded(Big16(segment, 10) * per_inch)};
}

}  // namespace

ImageResolution PngResolution(std::string_view bytes) {
  size_t at = 8;  // past the signature
  while (at + 12 <= bytes.size()) {
    const uint32_t length = Big32(bytes, at);
    const std::string_view type = bytes.substr(at + 4, 4);
    // The loop's condition keeps the subtraction from wrapping. The 12 bytes are a chunk's length,
    // type and checksum, which its length field leaves out.
    if (type == "IDAT" || length > bytes.size() - at - 12) break;
    if (type == "pHYs" && length == 9 && bytes[at + 16] == 1) {
      // Pixels per metre.
      const double per_inch = kMmPerInch / 1000;
      // 2835 pixels per metre become 2835 * 0.0254 = 72.009, rounded to 72.
      return {Rounded(Big32(bytes, at + 8) * per_inch), Rounded(Big32(bytes, at + 12) * per_inch)};
    }
    at += 12 + length;
  }
  return {};
}

// Walks the segments up to the scan. A known JFIF density returns at once, even after an EXIF one;
// EXIF's is kept aside and returned only when no JFIF density turns up.
ImageResolution JpegResolution(std::string_view bytes) {
  ImageResolution exif;
  size_t at = 2;  // past SOI
  while (at + 4 <= bytes.size() && static_cast<uint8_t>(bytes[at]) == 0xFF) {
    const uint8_t marker = static_cast<uint8_t>(bytes[at + 1]);
    if (marker == 0xDA || marker == 0xD9) break;  // the scan, or the end
    const uint16_t length = Big16(bytes, at + 2);
    // The length counts its own two bytes, so less than 2 would make the segment's size below
    // wrap.
    if (length < 2 || length > bytes.size() - at - 2) break;
    const std::string_view segment = bytes.substr(at + 4, length - 2u);
    if (marker == 0xE0) {
      const ImageResolution jfif = JfifResolution(segment);
      if (jfif.known()) return jfif;
    }
    if (marker == 0xE1 && segment.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
      exif = ExifResolution(segment.substr(6));
    }
    at += 2 + length;
  }
  return exif;
}

std::string ReadImageHead(const char* path) {
  constexpr size_t kHead = size_t{1} << 20;
  std::string head;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return head;
  head.resize(kHead);
  size_t got = 0;
  while (got < kHead) {
    const ssize_t n = read(fd, head.data() + got, kHead - got);
    if (n < 0 && errno == EINTR) continue;
    // An error ends the reading like the end of the file does, and the bytes got so far are kept.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (close(fd) != 0) got = 0;
  head.resize(got);
  return head;
}

}  // namespace printerapp
