// Hand-made block labels and their check against a decoded sheet.
#include "tests/block_label.h"

namespace testutil {

// Pixels are stored line by line, one byte each, with pixel x of line y at y * dots + x. A block
// running past the last line or column is cut off there, but its start is not clipped, so it must
// be zero or more.
labelimaging::DrawnLabel BlockLabel(const labelimaging::Tape& tape, int lines, const std::vector<Block>& blocks) {
  labelimaging::DrawnLabel label;
  label.dots = tape.printable_dots;
  label.lines = lines;
  label.rows.assign(static_cast<size_t>(label.dots) * static_cast<size_t>(lines), 0);
  for (const Block& block : blocks) {
    for (int y = block.first_line; y < block.first_line + block.lines && y < lines; ++y) {
      for (int x = block.first_column; x < block.first_column + block.columns && x < label.dots; ++x) {
        label.rows[static_cast<size_t>(y) * static_cast<size_t>(label.dots) + static_cast<size_t>(x)] = 255;
      }
    }
  }
  return label;
}

std::string CompareSheet(const labelimaging::Sheet& sheet, const labelimaging::DrawnLabel& label) {
  // Both sizes must match before the loop, which uses the label's line count to index the sheet
  // too.
  if (sheet.line_count != static_cast<uint32_t>(label.lines)) {
    return "the sheet has " + std::to_string(sheet.line_count) + " lines, the label " + std::to_string(label.lines);
  }
  if (sheet.layout.printable_dots != label.dots) {
    return "the sheet's tape has " + std::to_string(sheet.layout.printable_dots) + " printable dots, the label " +
           std::to_string(label.dots);
  }
  for (int y = 0; y < label.lines; ++y) {
    // Runs over the whole head, not just the tape's dots, so a stray dark dot beside the label is
    // also reported.
    for (int dot = 0; dot < labelimaging::kLineDots; ++dot) {
      // With first_dot 10 and 4 dots, head dot 10 gives column 3 and dot 13 column 0; dots 9 and
      // 14 give 4 and -1, which lie outside the label and must be white.
      const int column = sheet.layout.first_dot + label.dots - 1 - dot;
      const bool black = column >= 0 && column < label.dots &&
                         label.rows[static_cast<size_t>(y) * static_cast<size_t>(label.dots) +
                                    static_cast<size_t>(column)] >= 128;
      if (sheet.Dot(static_cast<uint32_t>(y), dot) != black) {
        return "line " + std::to_string(y) + ", dot " + std::to_string(dot) + ": " + (black ? "white" : "black") +
               " where the label is " + (black ? "black" : "white");
      }
    }
  }
  return "";
}

}  // namespace testutil
