// Labels made of lines of text, bar codes and pictures: what labelprint and
// the printer application's "Print a label" page draw. The text is set by
// Pango with fontconfig, the codes are encoded by libzint and drawn on the
// dot grid (every module a whole number of dots, black or white, never
// halftoned), with libzint's human-readable text under a linear code; the
// pictures are scaled to the printable height and halftoned with the rest
// of the sheet by the core. A frame may go round the content, and the
// whole label may be inverted (white on black).
//
//   labelimaging::LabelDesign design;
//   design.lines = {"PORT 17", "rack 3"};
//   design.codes.push_back({labelimaging::Symbology::kQr, "https://example.org/p17"});
//   labelimaging::DrawnLabel label;
//   std::string detail;
//   if (labelimaging::DrawLabel(design, *labelimaging::FindTape("tzS12mm"), &label, &detail) !=
//       labelimaging::DesignError::kNone) { /* report detail */ }
//   job.AddPage(label.rows.data(), label.lines);  // a PrintJob on the same tape
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/label_imaging.h"
#include "imaging/page_placement.h"

// cairo's context, declared as cairo.h does: users of the designs that draw
// no PDF need no cairo headers.
typedef struct _cairo cairo_t;

namespace labelimaging {

enum class Symbology { kQr, kCode128, kEan13, kCode39, kDataMatrix };

// "qr", "code128", "ean13", "code39", "datamatrix"; false for another name.
bool ParseSymbology(std::string_view name, Symbology* symbology);
const char* SymbologyName(Symbology symbology);

struct CodeRequest {
  Symbology symbology = Symbology::kQr;
  std::string data;
};

enum class TextAlign { kLeft, kCenter, kRight };

// The human-readable text under a linear code: kAuto prints it on tapes of
// 12 mm and wider, where it leaves the bars tall enough to scan.
enum class CodeText { kAuto, kOn, kOff };
inline constexpr double kCodeTextMinTapeMm = 12.0;

enum class FrameShape { kNone, kSquare, kRounded };
struct Frame {
  FrameShape shape = FrameShape::kNone;
  int dots = 1;  // the line's width: 1 or 2 dots

  bool operator==(const Frame&) const = default;
};

inline constexpr double kDefaultMarginMm = 2.0;

struct LabelDesign {
  std::vector<std::string> lines;  // UTF-8, one entry a line of text
  std::string font = "DejaVu Sans";  // Pango's "FAMILY STYLE"
  double size_pt = 0;                // 0: the lines fill the printable height
  TextAlign align = TextAlign::kLeft;
  std::vector<CodeRequest> codes;    // drawn before the text, in this order
  CodeText code_text = CodeText::kAuto;
  std::vector<GrayImage> pictures;   // darkness values (0 white .. 255 black), each its own item
  double length_mm = 0;              // 0: as long as the content and its margins
  double margin_mm = kDefaultMarginMm;  // blank tape before and after the content (and its frame)
  Frame frame;
  bool invert = false;               // white on black, the whole label
  bool allow_missing_glyphs = false;    // characters no font has print as boxes
};

enum class DesignError {
  kNone,
  kEmpty,          // no text, no code and no picture
  kUnknownFont,    // fontconfig has no font of that family
  kMissingGlyphs,  // characters that no installed font has
  kCannotEncode,   // a code's data is not what its symbology can encode
  kTooLong,        // the content does not fit the fixed length
  kTooLarge,       // a length beyond the longest label
  kNoMemory,
};

// A drawn label: `lines` rows along the tape, each `dots` (the tape's
// printable dots) darkness values, in one block: what PrintJob::AddPage
// takes for a job on the same tape.
struct DrawnLabel {
  int dots = 0;
  int lines = 0;
  std::vector<uint8_t> rows;
};

// Draws the design for the tape. On an error `detail` says what, in words
// for the user ("the content is 12.3 mm longer than the 30 mm label", the
// symbology's own complaint, the font's name); nothing is drawn.
DesignError DrawLabel(const LabelDesign& design, const Tape& tape, DrawnLabel* label, std::string* detail);

// The same label as vector shapes on `cr`, for a PDF: text as text (Pango's
// glyphs), codes as rectangles, the frame as a path, pictures as image
// masks. `cr` is in dots: x along the tape from the label's start, y across
// it from the printable area's top edge (as labelpreview shows it), black
// ink on white. The caller sizes the page first: DrawLabel's `lines` are
// the label's length in dots. Same errors as DrawLabel.
DesignError PaintLabel(const LabelDesign& design, const Tape& tape, cairo_t* cr, std::string* detail);

}  // namespace labelimaging
