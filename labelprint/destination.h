// Where labelprint's labels go when -d names a destination: a CUPS queue
// (one of this driver set's PPD queues, or a driverless one) or an IPP
// printer given by its ipp:// or ipps:// URI (the printer application, or
// any IPP printer). libcups finds the scheduler (CUPS_SERVER, client.conf,
// the local socket).
//
// What each destination makes of a batch:
// - a queue of this driver set's PPD: the job layer's stream of the batch
//   as a raw job: every cutting value and the copies (collated) as given,
//   the core's default halftoning; the queue's own options and rc settings
//   play no part.
// - an ipp:// or ipps:// printer: PWG raster (Apple raster to a printer
//   without it), 8-bit grey at 180 dpi or the lowest multiple of it the
//   printer takes; the copies as the copies attribute (repeated in the
//   document where the printer makes fewer); kAutoCut as finishings trim
//   where the printer offers it, any other cutting is the printer's own
//   setting (the printer application's label mode); the batch's tape as
//   the job's media-col.
// - a driverless queue: the raster its printer takes as a raw job (CUPS's
//   own filters would fit every label to one size), with the copies,
//   finishings and media-col as for an IPP printer.
// The title is the job's name.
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

// The tape loaded in the destination: media-ready (or media-col-ready)
// over IPP, or a CUPS queue's default PageSize (its media-default when its
// PPD's size is no tape). kNoTape when it names none.
DestinationError AskLoadedTape(const std::string& destination, const labelimaging::Tape** tape, std::string* detail);

// Prints the batch as one job; kNone once the destination has accepted
// it (the job's end is not waited for). Every label must be drawn for the
// batch's tape (kRefused otherwise). `detail` says what went wrong, for
// the user.
DestinationError SendLabels(const std::string& destination, const LabelBatch& batch, std::string* detail);

}  // namespace labelprint
