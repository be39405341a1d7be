// Labels to an IPP printer as PWG raster, and the tape it says it has
// loaded: the printer application, any IPP Everywhere printer, and a
// driverless CUPS queue, which passes PWG raster on to its printer.
#pragma once

#include <string>

#include "labelprint/ipp_target.h"

namespace labelprint {

// The tape the printer's media-ready (else media-col-ready) names; with
// `or_default`, media-default and media-col-default after them (a queue
// that reports nothing loaded). kNoTape when none of them names a tape.
DestinationError AskPrinterTape(IppTarget* target, bool or_default, const labelimaging::Tape** tape,
                                std::string* detail);

// One Print-Job of the batch's labels as PWG raster at the resolution and
// pixel type the printer takes, on the batch's tape as its media-col.
DestinationError SendPwgJob(IppTarget* target, const LabelBatch& batch, std::string* detail);

}  // namespace labelprint
