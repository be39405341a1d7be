// The bands cut from the decoded sheet's bitmap, written with libpng's
// simplified writer.
#include "tests/sheet_band.h"

#include <gtest/gtest.h>
#include <png.h>

#include <vector>

namespace testutil {
namespace {

bool RowBlank(const labelimaging::Sheet& sheet, int dot) { return DarkDots(sheet, dot, dot + 1, 0, sheet.line_count) == 0; }

}  // namespace

// `end_line` may lie past the sheet, as the loop also stops at line_count. The dot range is not
// clamped, so callers have to keep it within the head. An empty range gives 0.
int DarkDots(const labelimaging::Sheet& sheet, int first_dot, int end_dot, uint32_t first_line, uint32_t end_line) {
  int dark = 0;
  for (uint32_t line = first_line; line < end_line && line < sheet.line_count; ++line) {
    for (int dot = first_dot; dot < end_dot; ++dot) dark += sheet.Dot(line, dot);
  }
  return dark;
}

bool WriteSheetBandPng(const labelimaging::Sheet& sheet, int first_dot, int end_dot, int scale,
                       const std::string& path) {
  constexpr int kFrame = 10;
  // Lines run along x and dots down y. 100 lines and 40 dots at scale 3 give 320 by 140 pixels,
  // frame included.
  const int width = static_cast<int>(sheet.line_count) * scale + 2 * kFrame;
  const int height = (end_dot - first_dot) * scale + 2 * kFrame;
  std::vector<uint8_t> grey(static_cast<size_t>(width) * height, 255);
  for (int dot = first_dot; dot < end_dot; ++dot) {
    for (uint32_t line = 0; line < sheet.line_count; ++line) {
      if (!sheet.Dot(line, dot)) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          const int x = kFrame + static_cast<int>(line) * scale + dx, y = kFrame + (dot - first_dot) * scale + dy;
          grey[static_cast<size_t>(y) * width + x] = 0;
        }
      }
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  // A row stride of 0 tells libpng that rows are packed without padding, as they are in `grey`.
  const bool written = png_image_write_to_file(&image, path.c_str(), 0, grey.data(), 0, nullptr) != 0;
  EXPECT_TRUE(written) << path << ": " << image.message;
  return written;
}

// Scans from the last printable dot towards the first. With first_dot 10 and 100 printable dots it
// starts at 109; if text covers 80 to 99 and bars begin at 74, `*end_dot` is 100 and `*first_dot`
// is 79, one white row included. The band of 21 is under 50, so the result is true. `*end_dot` is
// written even when the result is false.
bool CodeTextBand(const labelimaging::Sheet& sheet, const labelimaging::Tape& tape, int* first_dot, int* end_dot) {
  const int last = tape.first_dot + tape.printable_dots - 1;
  int dot = last;
  while (dot >= tape.first_dot && RowBlank(sheet, dot)) --dot;  // white tape under the text
  *end_dot = dot + 1;
  while (dot >= tape.first_dot && !RowBlank(sheet, dot)) --dot;  // the text
  // Catches a blank sheet, and dark rows that reach the first printable dot without a gap.
  if (dot < tape.first_dot || *end_dot <= tape.first_dot) return false;
  *first_dot = dot;
  while (dot >= tape.first_dot && RowBlank(sheet, dot)) --dot;  // the gap
  // Bars above the gap, and a band smaller than they: otherwise the "text"
  // was the bars themselves.
  return dot >= tape.first_dot && (*end_dot - *first_dot) < tape.printable_dots / 2;
}

}  // namespace testutil
