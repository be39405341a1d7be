// The user's names of the media items, in millimetres: "12 mm tape",
// "6 mm heat-shrink tube", "21 × 45 mm label" (a label of a fixed size);
// the strings file (web_strings.h) gives them to PAPPL's web pages and to
// IPP clients (printer-strings-uri, which CUPS names its page sizes from)
// as "media.<size name>". Without it PAPPL names a size by its dimensions,
// in inches where the width is no whole millimetre ("0.137795 x 1.9685"")
// and the same for a tape and a tube of one width.
#pragma once

#include <string>

#include "imaging/model_table.h"

namespace printerapp {

std::string TapeName(const labelimaging::MediaSpec& media);

}  // namespace printerapp
