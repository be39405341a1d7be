// Drawn labels made by hand for the tests of labelprint's destinations:
// black blocks on white, no drawing code of the label designer involved,
// and the check that a decoded sheet carries exactly the label's dots.
#pragma once

#include <string>
#include <vector>

#include "imaging/label_design.h"
#include "imaging/stream_decoder.h"

namespace testutil {

// A black rectangle of a label: lines along the tape, columns across it.
struct Block {
  int first_line = 0;
  int lines = 0;
  int first_column = 0;
  int columns = 0;
};

// A label of `lines` lines on the tape, white (0) but for the blocks (255).
labelimaging::DrawnLabel BlockLabel(const labelimaging::Tape& tape, int lines, const std::vector<Block>& blocks);

// "" when the sheet is as long as the label and its dark dots are exactly
// the label's black pixels, column c of a line on the head's dot
// first_dot + dots - 1 - c (the rows are the label as read; the head
// prints them mirrored); else the first difference.
std::string CompareSheet(const labelimaging::Sheet& sheet, const labelimaging::DrawnLabel& label);

}  // namespace testutil
