// What labelprint lists instead of printing: --list-tapes, --list-models,
// --list-fonts and --version, as text for the standard output.
#pragma once

#include <string>

#include "labelprint/exit_status.h"
#include "labelprint/options.h"

namespace labelprint {

// The listing the options ask for into `text`; with -d, --list-tapes marks
// the tape the destination has loaded. On an error `message` says what.
ExitStatus MakeListing(const Options& options, std::string* text, std::string* message);

}  // namespace labelprint
