// The layout choices of the "Print a label" page, the command line's in
// labelprint: font, size, alignment, fixed length, cutting, frame, invert
// and the text under a linear code. In the words the form sends and the
// design document keeps ("align center", "frame rounded:2"), read strictly
// in both places.
#pragma once

#include <string>
#include <string_view>

#include "imaging/label_design.h"

namespace printerapp {

// How the label's tape is cut: as the printer is set up, or as asked.
enum class DesignCut { kPrinter, kEach, kEnd, kNone };

struct DesignChoices {
  std::string font;  // Pango's "FAMILY STYLE"; "": the default
  double size_pt = 0;    // 0: the text fills the height
  labelimaging::TextAlign align = labelimaging::TextAlign::kLeft;
  double length_mm = 0;  // 0: as long as the content
  DesignCut cut = DesignCut::kPrinter;
  labelimaging::Frame frame;
  bool invert = false;
  labelimaging::CodeText code_text = labelimaging::CodeText::kAuto;

  bool operator==(const DesignChoices&) const = default;
};

// The document's keys of the choices that differ from the defaults, a line
// each ("font DejaVu Serif\n").
std::string FormatChoices(const DesignChoices& choices);

enum class ChoiceRead { kNotAChoice, kOk, kBad };

// One key and value of the document or the form. kNotAChoice for a key of
// something else; kBad for a value out of form or a key given twice
// (`seen` keeps the keys read so far).
ChoiceRead ReadChoice(std::string_view key, const std::string& value, DesignChoices* choices, unsigned* seen);

// The form's words for a choice's current value, to show it again:
// "auto" for size and length 0, "each" ..., "square:2", "on"/"".
std::string ChoiceValue(const DesignChoices& choices, std::string_view key);

// The choices applied to the design DrawLabel takes.
void ApplyChoices(const DesignChoices& choices, labelimaging::LabelDesign* design);

// The cutting of a job when the design asks for one; false for the printer's.
bool DesignCutting(DesignCut cut, labelimaging::Cutting* cutting);

}  // namespace printerapp
