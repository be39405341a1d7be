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

// How --from is read: by its name's extension (.csv, .tsv; else a label a
// line), or as --csv, --tsv or --lines say.
enum class FromFormat { kByName, kLines, kCsv, kTsv };

// What labelprint prints instead of a label.
enum class Listing { kNone, kTapes, kModels, kFonts, kVersion };

struct Options {
  std::string destination;  // -d
  std::string output;       // -o ("-": standard output)
  std::string model;        // -m; "" for the default model
  std::string tape;         // --tape; "" for the default, "auto" to ask the destination
  std::string die_cut;      // --tape of a die-cut label: its media item ("tzFL21x45mm"); tape is its raster's
  double die_cut_length_mm = 0;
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
  FromFormat from_format = FromFormat::kByName;
  bool header = true;       // a --from table's first row names its columns
  long long serial_start = 1;  // {n} of the first label
  long long serial_step = 1;
  bool serial = false;      // --serial given: copies of one label are numbered labels
  bool same_length = false; // every label as long as the job's longest
  bool allow_missing_glyphs = false;
  Listing listing = Listing::kNone;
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
// The usage and a line on every option.
std::string HelpText();

// How --from is read, its name's extension deciding kByName.
FromFormat FromFormatOf(const Options& options);
inline bool IsTable(const Options& options) {
  const FromFormat format = FromFormatOf(options);
  return format == FromFormat::kCsv || format == FromFormat::kTsv;
}

}  // namespace labelprint
