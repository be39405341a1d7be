// Reading a tape's name: case and spaces do not matter, "tz" and the tape
// table's "S" or "HS" may stand before the width, "mm" and "tape" or
// "tube" after it. A die-cut label is named by its size ("21x45").
#include "labelprint/tape_names.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "imaging/tapes.h"

namespace labelprint {
namespace {

// The media items that are die-cut labels: "tzFL" and their size.
constexpr std::string_view kDieCutPrefix = "tzFL";

// Removes `part` only where it stands at the chosen end, and says whether it did; most callers
// ignore the answer because the part is optional. The size test has to come first, or the
// subtraction for the back end would wrap round.
bool Strip(std::string* text, std::string_view part, bool front) {
  if (text->size() < part.size()) return false;
  const size_t at = front ? 0 : text->size() - part.size();
  if (text->compare(at, part.size(), part) != 0) return false;
  text->erase(at, part.size());
  return true;
}

// %g drops needless zeros: 12.0 becomes "12" and 3.5 stays "3.5".
std::string Width(double mm) {
  char text[16];
  std::snprintf(text, sizeof text, "%g", mm);
  return text;
}

// "21x45" of "21 x 45 mm", "fl21x45mm", "tzFL21x45mm"; "" for no size.
std::string DieCutSize(std::string_view name) {
  std::string said;
  for (char c : name) {
    if (c != ' ') said.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  // Each step uncovers the next, so the order matters: "tzfl21x45mm" loses "tz", then "fl", then
  // "mm". "label" goes before "mm" because it stands last in "21x45mmlabel".
  Strip(&said, "tz", true);
  Strip(&said, "fl", true);
  Strip(&said, "label", false);
  Strip(&said, "mm", false);
  const size_t x = said.find('x');
  // Something must stand on both sides of the x, so "x45", "21" and "21x" are no sizes, nor is a
  // text with other letters left in it.
  if (x == 0 || x == std::string::npos || x + 1 == said.size() ||
      said.find_first_not_of("0123456789.x") != std::string::npos) {
    return "";
  }
  return said;
}

}  // namespace

const labelimaging::Tape* TapeOfName(std::string_view name) {
  // A name exactly as in the tape table wins before anything is stripped from it.
  if (const labelimaging::Tape* exact = labelimaging::FindTape(name)) return exact;
  std::string said;
  for (char c : name) {
    if (c == ' ' || c == '-' || c == '_') continue;
    said.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  labelimaging::TapeKind kind = labelimaging::TapeKind::kTape;
  // "TZ-HS 5.8 mm tube" arrives here as "tzhs5.8mmtube", loses "tz", then "hs", which makes it a
  // tube, then "tube" and "mm", and leaves "5.8".
  Strip(&said, "tz", true);
  if (Strip(&said, "hs", true)) kind = labelimaging::TapeKind::kHeatShrinkTube;
  else Strip(&said, "s", true);
  // The long word is tried first: taking off "tube" alone would leave "heatshrink" behind, and the
  // digit test below would reject the name.
  if (Strip(&said, "heatshrinktube", false) || Strip(&said, "tube", false)) {
    kind = labelimaging::TapeKind::kHeatShrinkTube;
  } else {
    Strip(&said, "tape", false);
  }
  Strip(&said, "mm", false);
  // Covers names with nothing but words, such as "tape", and keeps signs, exponents and other
  // letters away from strtod.
  if (said.empty() || said.find_first_not_of("0123456789.") != std::string::npos) return nullptr;
  const double width = std::strtod(said.c_str(), nullptr);
  for (const labelimaging::Tape& tape : labelimaging::Tapes()) {
    // The width has to equal the table's; there is no nearest match. The kind must agree too, so a
    // tube is found only if the name said so.
    if (tape.kind == kind && tape.sold_width_mm == width) return &tape;
  }
  return nullptr;
}

const labelimaging::MediaSpec* DieCutOfName(std::string_view name) {
  const std::string size = DieCutSize(name);
  if (size.empty()) return nullptr;
  // The largest model takes every media item there is.
  for (std::string_view item : labelimaging::TapeModels().front().media) {
    // Both sides go through DieCutSize, so "21 X 45 mm" matches an item named "tzFL21x45mm". The
    // prefix keeps other media items out of the comparison.
    if (item.starts_with(kDieCutPrefix) && DieCutSize(item) == size) return labelimaging::FindMediaSpec(item);
  }
  return nullptr;
}

const labelimaging::Tape* TapeOfDieCut(const labelimaging::MediaSpec& die_cut) {
  const std::string name(die_cut.name);
  const labelimaging::Tape* tape = labelimaging::FindTapeForPage(name.c_str(), die_cut.printable_dots);
  // FindTapeForPage reports a miss as the address of kNoTape; it becomes nullptr here, the same
  // answer TapeOfName gives.
  return tape == &labelimaging::kNoTape ? nullptr : tape;
}

std::string DieCutWords(const labelimaging::MediaSpec& die_cut) {
  return Width(die_cut.width_mm) + " x " + std::to_string(die_cut.length_mm) + " mm die-cut label";
}

std::string TapeWords(const labelimaging::Tape& tape) {
  return Width(tape.sold_width_mm) +
         (tape.kind == labelimaging::TapeKind::kHeatShrinkTube ? " mm heat-shrink tube" : " mm tape");
}

std::string UnknownTapeText(const std::string& name, const std::string& model) {
  const labelimaging::ModelSpec* entry = model.empty() ? nullptr : labelimaging::FindModel(model);
  // An empty or unknown model falls back to the first one, so the message can still list sizes.
  if (entry == nullptr) entry = &labelimaging::TapeModels().front();
  std::string tapes, tubes, labels;
  for (std::string_view item : entry->media) {
    const labelimaging::Tape* tape = labelimaging::FindTape(item);
    // Die-cut labels are not in the tape table and are known by their prefix; an item that is
    // neither is left out of the message.
    if (tape == nullptr) {
      if (item.starts_with(kDieCutPrefix)) labels += (labels.empty() ? "" : ", ") + DieCutSize(item);
      continue;
    }
    std::string& list = tape->kind == labelimaging::TapeKind::kTape ? tapes : tubes;
    list += (list.empty() ? "" : ", ") + Width(tape->sold_width_mm);
  }
  std::string text = "no tape \"" + name + "\": the " + std::string(entry->code) + " takes " + tapes + " mm tape";
  // The joining word depends on what follows: tape "and" tube when that is all, but tape, tube
  // "and" die-cut labels when there are labels too.
  if (!tubes.empty()) text += (labels.empty() ? " and " : ", ") + tubes + " mm heat-shrink tube";
  if (!labels.empty()) text += " and " + labels + " mm die-cut labels";
  return text + " (--list-tapes)";
}

}  // namespace labelprint
