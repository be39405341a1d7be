// The -d path: the destination's loaded tape and the batch sent there, with
// labelprint's words and exit status for what went wrong.
#pragma once

#include <string>

#include "labelprint/destination.h"
#include "labelprint/exit_status.h"

namespace labelprint {

// The tape loaded in the destination (--tape auto).
ExitStatus LoadedTape(const std::string& destination, const labelimaging::Tape** tape, std::string* message);

// Prints the batch there.
ExitStatus SendBatch(const std::string& destination, const LabelBatch& batch, std::string* message);

}  // namespace labelprint
