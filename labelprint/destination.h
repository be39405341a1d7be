// Where labelprint's labels go when -d names a destination: a CUPS queue
// (one of this driver set's PPD queues, or a driverless one) or an IPP
// printer given by its ipp:// or ipps:// URI (the printer application, or
// any IPP printer).
#pragma once

#include <string>
#include <vector>

#include "imaging/label_design.h"
#include "imaging/label_imaging.h"

namespace labelprint {

enum class DestinationError {
  kNone,
  kUnreachable,  // no scheduler or printer answers at that address
  kUnknownQueue, // the scheduler has no such queue
  kNoTape,       // the destination does not say what is loaded
  kRefused,      // the job was refused or failed on its way
};

// One job of labels, each on its own sheet, all on the same tape.
struct LabelBatch {
  const labelimaging::Tape* tape = nullptr;
  std::vector<labelimaging::DrawnLabel> labels;
  int copies = 1;
  labelimaging::Cutting cutting = labelimaging::Cutting::kAutoCut;
  std::string title = "labelprint";
};

// The tape loaded in the destination: media-ready over IPP, or a CUPS
// queue's default PageSize.
DestinationError AskLoadedTape(const std::string& destination, const labelimaging::Tape** tape, std::string* detail);

// Prints the batch as one job. `detail` says what went wrong, for the user.
DestinationError SendLabels(const std::string& destination, const LabelBatch& batch, std::string* detail);

}  // namespace labelprint
