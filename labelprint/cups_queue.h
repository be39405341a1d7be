// Labels to a CUPS queue: a queue of this driver set's PPD gets the
// printer's own job stream as a raw job, any other queue that takes PWG
// raster (a driverless one) gets the labels as PWG raster pages.
#pragma once

#include <string>

#include "labelprint/destination.h"

namespace labelprint {

// The tape of the queue's default PageSize (and MediaType) in its PPD;
// else, for a queue of another PPD, what the queue reports loaded or as
// its default media.
DestinationError AskQueueTape(const std::string& queue, const labelimaging::Tape** tape, std::string* detail);

DestinationError SendQueueLabels(const std::string& queue, const LabelBatch& batch, std::string* detail);

}  // namespace labelprint
