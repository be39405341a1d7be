// The summary of a decoded sheet in words, as labelpreview prints it.
#pragma once

#include <string>

#include "imaging/stream_decoder.h"

namespace labelpreview {

// Several lines, each ending with a line end; `number` counts from 1.
std::string SummarizeSheet(const labelimaging::Sheet& sheet, int number, int total);

// Millimetres of `dots` at 180 dots per inch.
double DotsToMm(double dots);

}  // namespace labelpreview
