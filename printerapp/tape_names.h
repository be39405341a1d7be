// The user's names of the media items, in millimetres: "12 mm tape",
// "6 mm heat-shrink tube", "21 × 45 mm label" (a label of a fixed size);
// and the strings file PAPPL shows them from: its web pages and IPP
// clients (printer-strings-uri, which CUPS names its page sizes from) look
// up "media.<size name>". Without it PAPPL names a size by its dimensions,
// in inches where the width is no whole millimetre ("0.137795 x 1.9685"")
// and the same for a tape and a tube of one width.
#pragma once

#include <string>

#include "imaging/model_table.h"

namespace printerapp {

std::string TapeName(const labelimaging::MediaSpec& media);

// "media.NAME" = "TapeName"; for the size of every media item of every
// model, and the media-type keyword of the tubes.
std::string MediaStrings();

// The languages PAPPL 1.3.1 has its own strings for: the media names are
// added to each, so that no language falls back to inches.
const char* const* MediaStringsLanguages();

}  // namespace printerapp
