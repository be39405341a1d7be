// A design on the printer's loaded tape.
#include "printerapp/design_drawing.h"

#include <optional>

#include "imaging/tapes.h"
#include "printerapp/driver_data.h"
#include "printerapp/media_names.h"

namespace printerapp {

// Finds the tape loaded in a printer and draws a design on a given tape, wording a refusal for the
// user. LoadedTape goes from the driver data to the printer model, from the ready media to an
// item, and from that item to a tape, giving null when a step finds nothing. DrawDesign does not
// look up the tape itself, so its caller must have one first.
const labelimaging::Tape* LoadedTape(pappl_printer_t* printer, std::string* item) {
  pappl_pr_driver_data_t driver{};
  papplPrinterGetDriverData(printer, &driver);
  const PrinterModel* model = PrinterModelOf(driver);
  if (model == nullptr) return nullptr;
  // As a job naming no size chooses it: the item the loaded size names,
  // of the kind (tape or tube) loaded.
  const pappl_media_col_t& ready = driver.media_ready[0];
  const bool tube = TubeLoaded(*model->entry, ready.size_name, ready.size_width, ready.type);
  const std::optional<std::string> loaded = ItemOfMedia(*model->entry, ready.size_name, ready.size_width, tube);
  const labelimaging::MediaSpec* media = loaded ? labelimaging::FindMediaSpec(*loaded) : nullptr;
  // Covers both no matching item and an item without a specification; `item` is still untouched
  // here.
  if (media == nullptr) return nullptr;
  *item = *loaded;
  return labelimaging::FindTapeForPage(loaded->c_str(), media->printable_dots);
}

labelimaging::DesignError DrawDesign(const DesignDocument& document, const labelimaging::Tape& tape,
                                     labelimaging::DrawnLabel* label, std::string* message) {
  using labelimaging::DesignError;
  // Gets the specific reason from DrawLabel, which most messages below append.
  std::string detail;
  const DesignError error = labelimaging::DrawLabel(LabelDesignOf(document), tape, label, &detail);
  // Has no default, so an error without a case would leave `message` as it was.
  switch (error) {
    case DesignError::kNone:
      // Removes text left from an earlier call.
      message->clear();
      break;
    case DesignError::kEmpty:
      *message = "The label is empty: write a line of text or choose a code and its data.";
      break;
    case DesignError::kUnknownFont:
      *message = "The font is not installed: " + detail;
      break;
    case DesignError::kMissingGlyphs:
      *message = "The text cannot be printed: " + detail + ".";
      break;
    case DesignError::kCannotEncode:
      *message = "The code cannot hold this data: " + detail;
      break;
    // Both share one message; the detail tells them apart.
    case DesignError::kTooLong:
    case DesignError::kTooLarge:
      *message = "The label does not fit: " + detail;
      break;
    case DesignError::kNoMemory:
      *message = "There is not enough memory to draw the label.";
      break;
  }
  return error;
}

}  // namespace printerapp
