// The job options that say how a document's pages come onto the labels:
// placement (print-scaling, fit-to-page, orientation), the pages and their
// order (page-ranges, page-set, output-order), and the layout options that
// have no meaning on tape (number-up, page-border), which are ignored with
// a line each. pdftopdf does all of these itself when the scheduler runs it
// before the filter; the filter reads them when the PDF comes straight.
#pragma once

#include <string>
#include <vector>

#include "cupsfilter/cups_args.h"
#include "cupsfilter/page_order.h"
#include "imaging/page_placement.h"

namespace cupsfilter {

struct DocumentOptions {
  labelimaging::PlacementOptions placement;
  PageSelection pages;
};

// Reads the options into *document. A value that cannot be used, and a
// layout option that has no meaning on tape, add a "WARNING: " line for
// CUPS to *lines and leave the default.
void ReadDocumentOptions(const std::vector<CupsOption>& options, DocumentOptions* document,
                         std::vector<std::string>* lines);

}  // namespace cupsfilter
