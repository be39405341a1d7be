// PNG and PBM encoding of decoded sheets. libpng reports its failures by
// longjmp, so the code it may jump across holds only plain values.
#include "imaging/sheet_png.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace labelimaging {

namespace {

// Turns a decoded sheet into an indexed PNG or a text PBM, held in the caller's string. EncodePng
// checks its arguments, makes the row buffer and the libpng structures, and leaves the writing to
// WriteImage, whose false return means libpng gave up. The PNG is the sheet turned on its side:
// FillRow gathers one dot position across all lines into an image row, so lines become columns.
// The PBM keeps one raster line after another.
enum PaletteIndex : uint8_t { kTapeIndex = 0, kDotIndex = 1, kOutsideIndex = 2, kOutsideDotIndex = 3 };

// The io pointer is the string that EncodePng gave to png_set_write_fn.
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// A string has nothing to flush, but with a null pointer here libpng would use its own flush,
// which takes the io pointer for a FILE.
void NoFlush(png_structp) {}

// The image rows of one dot across all lines.
void FillRow(const Sheet& sheet, int dot, int scale, uint8_t* row) {
  const bool inside = dot >= sheet.layout.first_dot && dot < sheet.layout.first_dot + sheet.layout.printable_dots;
  for (uint32_t y = 0; y < sheet.line_count; ++y) {
    const bool set = sheet.Dot(y, dot);
    const uint8_t index = inside ? (set ? kDotIndex : kTapeIndex) : (set ? kOutsideDotIndex : kOutsideIndex);
    for (int k = 0; k < scale; ++k) row[static_cast<size_t>(y) * scale + k] = index;
  }
}

bool WriteImage(png_structp png, png_infop info, const Sheet& sheet, int scale, uint8_t* row) {
  // A libpng error in the calls below comes back here with a nonzero value. The row buffer belongs
  // to the caller, so the jump skips no destructor.
  if (setjmp(png_jmpbuf(png))) return false;
  // A depth of 8 bits makes one byte per pixel, the form FillRow writes.
  png_set_IHDR(png, info, sheet.line_count * scale, kLineDots * scale, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[4];
  // The order must match PaletteIndex, since the pixels hold only these positions.
  const Rgb colours[4] = {kTapeColour, kDotColour, kOutsideAreaColour, kOutsideDotColour};
  for (int i = 0; i < 4; ++i) palette[i] = {colours[i].r, colours[i].g, colours[i].b};
  png_set_PLTE(png, info, palette, 4);
  png_write_info(png, info);
  for (int dot = 0; dot < kLineDots; ++dot) {
    FillRow(sheet, dot, scale, row);
    for (int k = 0; k < scale; ++k) png_write_row(png, row);
  }
  // Completes the compressed data and adds the end chunk; without it the PNG is cut short.
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

PictureError EncodePng(const Sheet& sheet, const PictureOptions& options, std::string* png_bytes) {
  png_bytes->clear();
  if (sheet.line_count == 0) return PictureError::kNoLines;
  if (options.scale < 1 || options.scale > kMaxScale) return PictureError::kBadScale;
  // The product is taken in 64 bits so that a huge line count cannot wrap below the limit. At
  // scale 16, 62500 lines just fit. The scale is checked first, so it is positive here.
  if (static_cast<uint64_t>(sheet.line_count) * options.scale > kMaxPictureWidth) return PictureError::kTooWide;
  std::vector<uint8_t> row(static_cast<size_t>(sheet.line_count) * options.scale);

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return PictureError::kEncoder;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return PictureError::kEncoder;
  }
  png_set_write_fn(png, png_bytes, AppendToString, NoFlush);
  const bool ok = WriteImage(png, info, sheet, options.scale, row.data());
  // Reached after success and failure alike, so both structures are freed either way.
  png_destroy_write_struct(&png, &info);
  if (!ok) {
    // Drops what was appended before the error, so a failed call leaves no partial PNG.
    png_bytes->clear();
    return PictureError::kEncoder;
  }
  return PictureError::kNone;
}

PictureError EncodePlainPbm(const Sheet& sheet, std::string* pbm) {
  pbm->clear();
  if (sheet.line_count == 0) return PictureError::kNoLines;
  *pbm = "P1\n# raster lines of one sheet, one per row, dot 0 at the left\n128 " + std::to_string(sheet.line_count) +
         "\n";
  // A raster line takes 128 digits and two line ends.
  pbm->reserve(pbm->size() + static_cast<size_t>(sheet.line_count) * (kLineDots + 2));
  for (uint32_t y = 0; y < sheet.line_count; ++y) {
    // Plain PBM lines stay within 70 characters: two halves per raster line.
    for (int dot = 0; dot < kLineDots; ++dot) {
      pbm->push_back(sheet.Dot(y, dot) ? '1' : '0');
      if (dot % 64 == 63) pbm->push_back('\n');
    }
  }
  return PictureError::kNone;
}

const char* PictureErrorText(PictureError error) {
  // Without a default case, compilers can warn about an enumerator left out. The limits in the
  // texts are literals and must be changed together with kMaxScale and kMaxPictureWidth.
  switch (error) {
    case PictureError::kNone:
      return "no error";
    case PictureError::kNoLines:
      return "the sheet has no lines";
    case PictureError::kBadScale:
      return "the scale is outside 1 to 16";
    case PictureError::kTooWide:
      return "the picture would be more than 1000000 pixels wide; use a smaller scale";
    case PictureError::kEncoder:
      return "the PNG encoder failed";
  }
  return "unknown error";
}

}  // namespace labelimaging
