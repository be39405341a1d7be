// Tape names in the user's words.
#include "printerapp/tape_names.h"

#include <cstdio>

namespace printerapp {

std::string TapeName(const labelimaging::MediaSpec& media) {
  char width[32];
  std::snprintf(width, sizeof width, "%g", media.width_mm);
  return std::string(width) + (media.heat_shrink ? " mm heat-shrink tube" : " mm tape");
}

}  // namespace printerapp
