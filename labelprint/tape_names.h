// Tapes named the way people say them: "12", "12mm", "12 mm", "12mm tube",
// "hs12mm", "HS 12 mm", and the identifiers of the tape table ("tzS12mm").
#pragma once

#include <string>
#include <string_view>

#include "imaging/label_imaging.h"
#include "imaging/model_table.h"

namespace labelprint {

// The tape, or nullptr for a name that is none.
const labelimaging::Tape* TapeOfName(std::string_view name);

// A die-cut label format as people say it ("21x45", "21 x 45mm",
// "tzFL21x45mm"): its media item, or nullptr.
const labelimaging::MediaSpec* DieCutOfName(std::string_view name);

// The tape whose raster a die-cut label is printed on.
const labelimaging::Tape* TapeOfDieCut(const labelimaging::MediaSpec& die_cut);

// "21 x 45 mm die-cut label".
std::string DieCutWords(const labelimaging::MediaSpec& die_cut);

// "12 mm tape", "3.5 mm tape", "12 mm heat-shrink tube".
std::string TapeWords(const labelimaging::Tape& tape);

// The message for a tape name that is none, listing the tapes of the model
// (its code; "" for the default model).
std::string UnknownTapeText(const std::string& name, const std::string& model);

}  // namespace labelprint
