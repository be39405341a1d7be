// The "Print a label" design drawn on a printer's tape: the tape loaded in
// the printer (what a job naming no size prints on), and the drawing with
// its refusal in the user's words, for the page and for the job alike.
#pragma once

#include <pappl/pappl.h>

#include <string>

#include "imaging/label_design.h"
#include "imaging/label_imaging.h"
#include "printerapp/design_document.h"

namespace printerapp {

// The tape loaded in the printer (media-ready), or null when the printer
// has none of its model's tapes loaded; `item` gets its media item.
const labelimaging::Tape* LoadedTape(pappl_printer_t* printer, std::string* item);

// Draws the document on the tape. On an error `message` says what for the
// page or the job ("The code cannot hold this data: ...").
labelimaging::DesignError DrawDesign(const DesignDocument& document, const labelimaging::Tape& tape,
                                     labelimaging::DrawnLabel* label, std::string* message);

}  // namespace printerapp
