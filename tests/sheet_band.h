// A band of a printed sheet's dots cut out for a reader: the text under a
// bar code read by tesseract without the bars beside it, and the dark dots
// of a band counted (a frame's line, an inverted label's ground).
#pragma once

#include <string>

#include "imaging/label_imaging.h"
#include "imaging/stream_decoder.h"

namespace testutil {

// The head's dots [first_dot, end_dot) of every line of the sheet as a
// black and white PNG at `scale` pixels a dot, in a white frame, dot
// first_dot at the top as labelpreview draws it; written to `path`.
bool WriteSheetBandPng(const labelimaging::Sheet& sheet, int first_dot, int end_dot, int scale,
                       const std::string& path);

// The band under a linear code that holds its human-readable text, on a
// sheet of a code alone: from the tape's last printable dot up to the
// first all-white dot row above dark ones (the gap under the bars).
// False when there is no such gap: no text under the bars.
bool CodeTextBand(const labelimaging::Sheet& sheet, const labelimaging::Tape& tape, int* first_dot, int* end_dot);

// Dark dots of the sheet in head dots [first_dot, end_dot), lines
// [first_line, end_line).
int DarkDots(const labelimaging::Sheet& sheet, int first_dot, int end_dot, uint32_t first_line, uint32_t end_line);

}  // namespace testutil
