// Labels to an IPP printer as PWG raster, and the tape it says it has
// loaded: the printer application, any IPP Everywhere printer, and a
// driverless CUPS queue, which passes PWG raster on to its printer.
#pragma once

#include <optional>
#include <string>

#include "labelprint/ipp_target.h"

namespace labelprint {

// The tape the printer's media-ready (else media-col-ready) names; with
// `or_default`, media-default and media-col-default after them (a queue
// that reports nothing loaded). kNoTape when none of them names a tape.
DestinationError AskPrinterTape(IppTarget* target, bool or_default, const labelimaging::Tape** tape,
                                std::string* detail);

enum class RasterFormat { kPwg, kApple };

// One Print-Job of the batch's labels as raster at the resolution and
// pixel type the printer takes, on the batch's tape as its media-col. The
// format is PWG raster when the printer takes it, else Apple raster;
// `format` overrides that (what a queue's printer takes). `raw`: the
// document goes as application/vnd.cups-raw, which a CUPS queue hands its
// printer as it is, where its own filters would turn raster into PDF
// (CUPS's converters cost less than its PPD's pass-through line) and fit
// every label to the first one's size.
DestinationError SendPwgJob(IppTarget* target, const LabelBatch& batch, std::optional<RasterFormat> format, bool raw,
                            std::string* detail);

}  // namespace labelprint
