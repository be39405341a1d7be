// The destination a -d argument names: a printer's IPP URI, else a CUPS
// queue.
#include "labelprint/destination.h"

#include "labelprint/cups_queue.h"
#include "labelprint/ipp_target.h"
#include "labelprint/pwg_job.h"

namespace labelprint {
namespace {

bool IsPrinterUri(const std::string& destination) {
  return destination.starts_with("ipp://") || destination.starts_with("ipps://");
}

}  // namespace

DestinationError AskLoadedTape(const std::string& destination, const labelimaging::Tape** tape, std::string* detail) {
  if (!IsPrinterUri(destination)) return AskQueueTape(destination, tape, detail);
  IppTarget target;
  const DestinationError error = target.OpenUri(destination, detail);
  if (error != DestinationError::kNone) return error;
  return AskPrinterTape(&target, false, tape, detail);
}

DestinationError SendLabels(const std::string& destination, const LabelBatch& batch, std::string* detail) {
  if (!IsPrinterUri(destination)) return SendQueueLabels(destination, batch, detail);
  IppTarget target;
  const DestinationError error = target.OpenUri(destination, detail);
  if (error != DestinationError::kNone) return error;
  // No raster format is fixed here, whereas the queue's way names PWG or Apple raster from its
  // PPD.
  return SendPwgJob(&target, batch, std::nullopt, false, detail);
}

}  // namespace labelprint
