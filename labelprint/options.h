// labelprint's command line: what it asks for, read and checked for form.
// Names (tapes, models, symbologies) are checked here too, so that a typo
// costs nothing but its message.
#pragma once

#include <string>
#include <vector>

#include "imaging/label_design.h"
#include "imaging/label_imaging.h"
#include "labelprint/exit_status.h"

namespace labelprint {

struct Options {
  std::string destination;  // -d
  std::string output;       // -o ("-": standard output)
  std::string model;        // -m; "" for the default model
  std::string tape;         // --tape; "" for the default, "auto" to ask the destination
  double length_mm = 0;     // 0: as long as the content
  double margin_mm = labelimaging::kDefaultMarginMm;
  std::string font = "DejaVu Sans";
  double size_pt = 0;       // 0: fill the printable height
  labelimaging::TextAlign align = labelimaging::TextAlign::kLeft;
  std::vector<labelimaging::CodeRequest> codes;  // in the order given
  labelimaging::CodeText code_text = labelimaging::CodeText::kAuto;
  labelimaging::Frame frame;
  bool invert = false;
  std::vector<std::string> images;  // PNG or JPEG files, each its own item
  std::string from;         // "-": standard input
  int copies = 1;
  labelimaging::Cutting cutting = labelimaging::Cutting::kAutoCut;
  std::string preview;
  std::string pdf;         // vector: text as text, codes as shapes
  std::string pdf_raster;  // the 180 dpi dots the tape gets
  std::vector<std::string> lines;  // the TEXT arguments
  bool help = false;
};

// Reads argv; on an error `message` says what (without the program's name)
// and the status is the one to exit with.
ExitStatus ParseOptions(int argc, const char* const* argv, Options* options, std::string* message);

const char* UsageText();

}  // namespace labelprint
