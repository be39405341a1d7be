// The user's name of a tape or tube of the media table, for the web page:
// its width and kind: "12 mm tape", or "mm heat-shrink tube" after a tube's width.
#pragma once

#include <string>

#include "imaging/model_table.h"

namespace printerapp {

std::string TapeName(const labelimaging::MediaSpec& media);

}  // namespace printerapp
