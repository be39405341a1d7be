// labelprint from its options to its outputs: the tape, the labels drawn,
// the job stream, pictures and PDF written, the batch sent.
#pragma once

#include <string>
#include <vector>

#include "labelprint/exit_status.h"
#include "labelprint/options.h"

namespace labelprint {

// Runs the command; on an error `message` says what (one line, without the
// program's name) and nothing has been written or printed. `warnings` gets
// what the user should know of a run that goes on (a tape mismatch).
ExitStatus RunLabelprint(const Options& options, std::string* message, std::vector<std::string>* warnings);

}  // namespace labelprint
