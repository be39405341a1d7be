// Reading printed labels back the way a person or a scanner would: a job
// stream's sheets drawn as labelpreview draws them (imaging/sheet_png.h),
// then read by tesseract (text), zbarimg (QR, Code 128, EAN-13, Code 39)
// and dmtxread (Data Matrix), programs of their own, not the project's.
#pragma once

#include <string>
#include <vector>

#include "imaging/label_design.h"
#include "imaging/stream_decoder.h"

namespace testutil {

// The job stream of the labels, one sheet each, through the core's job
// layer on that tape with its default settings.
std::string JobStreamOf(const labelimaging::Tape& tape, const std::vector<labelimaging::DrawnLabel>& labels);

// The sheet as labelpreview's PNG at `scale` pixels a dot, written to
// `path`; false (with a test failure) when it cannot be.
bool WriteSheetPng(const labelimaging::Sheet& sheet, int scale, const std::string& path);

// The text tesseract reads on the picture, blanks and line ends folded to
// one space. `lines` tells it how the text is laid out.
std::string OcrText(const std::string& png, int lines);

// What zbarimg decodes on the picture (the data of every symbol found,
// one a line, without the symbology's name), "" when nothing.
std::string ZbarRead(const std::string& png);

// What dmtxread decodes on the picture, "" when nothing.
std::string DmtxRead(const std::string& png);

}  // namespace testutil
