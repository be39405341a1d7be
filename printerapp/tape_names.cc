// Media names in the user's words.
#include "printerapp/tape_names.h"

#include <cstdio>

#include "imaging/media_sizes.h"
#include "imaging/label_imaging.h"

namespace printerapp {
namespace {

// Whether the item is a tape or tube of the tape table (any length), not
// a label of a fixed size.
bool IsRoll(const labelimaging::MediaSpec& media) { return labelimaging::FindTape(media.name) != nullptr; }

std::string Millimetres(double mm) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", mm);
  return text;
}

}  // namespace

std::string TapeName(const labelimaging::MediaSpec& media) {
  if (!IsRoll(media)) return Millimetres(media.width_mm) + " × " + Millimetres(media.length_mm) + " mm label";
  return Millimetres(media.width_mm) + (media.heat_shrink ? " mm heat-shrink tube" : " mm tape");
}

}  // namespace printerapp
