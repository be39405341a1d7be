// The "Print a label" page's preview: the picture of the label a design
// prints as on a printer now. The design is drawn on the loaded tape, made
// into the printer's bytes with the printer's own settings (one copy) the
// way its jobs are, read back by the stream decoder and pictured as
// labelpreview pictures a sheet.
#pragma once

#include <pappl/pappl.h>

#include <string>

#include "printerapp/design_document.h"

namespace printerapp {

enum class PreviewResult {
  kOk,
  kNoTape,     // none of the model's tapes is loaded
  kNotDrawn,   // the design cannot be drawn (DrawDesign's refusal)
  kFailed,     // the bytes or the picture could not be made
};

// The PNG in `png`; otherwise `message` says why for the page.
PreviewResult DrawPreview(pappl_printer_t* printer, const DesignDocument& document, std::string* png,
                          std::string* message);

}  // namespace printerapp
