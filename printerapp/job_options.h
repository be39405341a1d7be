// A print job's settings as IPP gives them (standard attributes and the
// vendor attributes of the printing defaults) turned into what the imaging
// core takes, the way labelfilter turns its rc file into them, so that the
// same settings print the same bytes.
#pragma once

#include <string_view>

#include "imaging/label_imaging.h"
#include "printerapp/vendor_attributes.h"

namespace printerapp {

// How the tape is cut: the printer's label mode, or a job's finishings.
enum class Cutting { kNoCut, kAutoCut, kChain };

// The keywords of label-mode the printer offers and their cutting.
Cutting CuttingOfLabelMode(std::string_view label_mode);

struct JobOptions {
  labelimaging::SheetSettings sheet;
  labelimaging::HalftoneMethod halftone = labelimaging::HalftoneMethod::kErrorDiffusion;
  int brightness = 0;  // tone parameters as the core takes them
  int contrast = 0;
  bool trim_tape = false;
  int copies = 1;
  bool collate = true;  // collated copies repeat the whole document
};

// The job's options from the vendor attributes' values, the cutting and
// the copies.
JobOptions MakeJobOptions(const VendorValues& vendor, Cutting cutting, int copies, bool collate);

}  // namespace printerapp
