// A print job's settings as IPP gives them (standard attributes and the
// vendor attributes of the printing defaults) turned into what the imaging
// core takes, the way labelfilter turns its rc file into them, so that the
// same settings print the same bytes.
#pragma once

#include <string_view>

#include "imaging/label_imaging.h"
#include "imaging/label_job.h"
#include "printerapp/vendor_attributes.h"

namespace printerapp {

// How the tape is cut: the printer's label mode, or a job's finishings.
using Cutting = labelimaging::Cutting;

// The keywords of label-mode the printer offers and their cutting.
Cutting CuttingOfLabelMode(std::string_view label_mode);

// The job's settings as every front end has them.
using JobOptions = labelimaging::JobSettings;

// The job's options from the vendor attributes' values, the cutting and
// the copies.
JobOptions MakeJobOptions(const VendorValues& vendor, Cutting cutting, int copies, bool collate);

}  // namespace printerapp
