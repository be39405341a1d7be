// Stand-in for labelprint/destination.cc until the two branches meet: every
// destination is unreachable. Deleted when destination.cc is built.
#include "labelprint/destination.h"

namespace labelprint {

DestinationError AskLoadedTape(const std::string&, const labelimaging::Tape**, std::string* detail) {
  *detail = "not built";
  return DestinationError::kUnreachable;
}

DestinationError SendLabels(const std::string&, const LabelBatch&, std::string* detail) {
  *detail = "not built";
  return DestinationError::kUnreachable;
}

}  // namespace labelprint
