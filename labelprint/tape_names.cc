// Reading a tape's name: case and spaces do not matter, "tz" and the tape
// table's "S" or "HS" may stand before the width, "mm" and "tape" or
// "tube" after it.
#include "labelprint/tape_names.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "imaging/model_table.h"

namespace labelprint {
namespace {

bool Strip(std::string* text, std::string_view part, bool front) {
  if (text->size() < part.size()) return false;
  const size_t at = front ? 0 : text->size() - part.size();
  if (text->compare(at, part.size(), part) != 0) return false;
  text->erase(at, part.size());
  return true;
}

std::string Width(double mm) {
  char text[16];
  std::snprintf(text, sizeof text, "%g", mm);
  return text;
}

}  // namespace

const labelimaging::Tape* TapeOfName(std::string_view name) {
  if (const labelimaging::Tape* exact = labelimaging::FindTape(name)) return exact;
  std::string said;
  for (char c : name) {
    if (c != ' ' && c != '-' && c != '_') said.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  labelimaging::TapeKind kind = labelimaging::TapeKind::kTape;
  Strip(&said, "tz", true);
  if (Strip(&said, "hs", true)) kind = labelimaging::TapeKind::kHeatShrinkTube;
  else Strip(&said, "s", true);
  if (Strip(&said, "heatshrinktube", false) || Strip(&said, "tube", false)) kind = labelimaging::TapeKind::kHeatShrinkTube;
  else Strip(&said, "tape", false);
  Strip(&said, "mm", false);
  if (said.empty() || said.find_first_not_of("0123456789.") != std::string::npos) return nullptr;
  const double width = std::strtod(said.c_str(), nullptr);
  for (const labelimaging::Tape& tape : labelimaging::Tapes()) {
    if (tape.kind == kind && tape.sold_width_mm == width) return &tape;
  }
  return nullptr;
}

std::string TapeWords(const labelimaging::Tape& tape) {
  return Width(tape.sold_width_mm) +
         (tape.kind == labelimaging::TapeKind::kHeatShrinkTube ? " mm heat-shrink tube" : " mm tape");
}

std::string UnknownTapeText(const std::string& name, const std::string& model) {
  const labelimaging::ModelSpec* spec = model.empty() ? nullptr : labelimaging::FindModel(model);
  if (spec == nullptr) spec = &labelimaging::TapeModels().front();
  std::string tapes, tubes;
  for (std::string_view item : spec->media) {
    const labelimaging::Tape* tape = labelimaging::FindTape(item);
    if (tape == nullptr) continue;
    std::string& list = tape->kind == labelimaging::TapeKind::kTape ? tapes : tubes;
    list += (list.empty() ? "" : ", ") + Width(tape->sold_width_mm);
  }
  std::string text = "no tape \"" + name + "\": the " + std::string(spec->code) + " takes " + tapes + " mm tape";
  if (!tubes.empty()) text += " and " + tubes + " mm heat-shrink tube";
  return text + " (--list-tapes)";
}

}  // namespace labelprint
