// A batch as the printer's own job stream, made by the core's job layer:
// what a queue of this driver set's PPD would have sent to the device.
#pragma once

#include <string>

#include "labelprint/destination.h"

namespace labelprint {

// The job's bytes: each label its own sheet, the batch's copies (collated)
// and cutting. False with `detail` set when a label does not fit the tape
// or the job layer fails.
bool MakePrinterStream(const LabelBatch& batch, std::string* stream, std::string* detail);

// Whether every label of the batch is drawn for the batch's tape; else
// `detail` says which one is not.
bool LabelsFitTape(const LabelBatch& batch, std::string* detail);

}  // namespace labelprint
