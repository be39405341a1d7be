// The destination layer's results turned into labelprint's messages. The
// destination says what went wrong in its own words; this adds where.
#include "labelprint/send_labels.h"

namespace labelprint {

ExitStatus LoadedTape(const std::string& destination, const labelimaging::Tape** tape, std::string* message) {
  std::string detail;
  if (AskLoadedTape(destination, tape, &detail) == DestinationError::kNone && *tape != nullptr) {
    return ExitStatus::kOk;
  }
  *message = destination + ": no loaded tape known" + (detail.empty() ? "" : ": " + detail);
  return ExitStatus::kDestination;
}

ExitStatus SendBatch(const std::string& destination, const LabelBatch& batch, std::string* message) {
  std::string detail;
  if (SendLabels(destination, batch, &detail) == DestinationError::kNone) return ExitStatus::kOk;
  *message = destination + ": " + (detail.empty() ? "the labels were not printed" : detail);
  return ExitStatus::kDestination;
}

}  // namespace labelprint
