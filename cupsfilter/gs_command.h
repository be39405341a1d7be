// The Ghostscript command that renders a document into the page images the
// print filter reads: raw PPM, 180 dpi, exactly one label per page.
#pragma once

#include <string>
#include <vector>

#include "cupsfilter/paper_size.h"

namespace cupsfilter {

struct GsRequest {
  std::string program = "gs";
  std::string document;  // path of the PDF or PostScript file
  int passes = 1;        // times the document is rendered in a row (collated copies)
  PaperSize page;        // the label in dots (fixed page only)
  // Each page at its own size (raw PGM), for the placement stage; otherwise
  // the old fixed page of the label's size with Ghostscript's own fitting.
  bool ownSize = true;
  std::string pageList;  // Ghostscript's -sPageList, empty for every page
};

// The argument vector, argv[0] first. With ownSize every page is rendered
// at 180 dpi at its own size as raw PGM (the page placement stage puts it on
// the label); otherwise (as the filter did before the placement rule) the
// page is fixed to the label size and Ghostscript fits each page onto it.
// Pages go to standard output, Ghostscript's own messages to standard error.
std::vector<std::string> GhostscriptArgs(const GsRequest& request);

}  // namespace cupsfilter
