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
  PaperSize page;        // the label in dots
};

// The argument vector, argv[0] first. The page is fixed to the label size;
// each document page is scaled to fit it, and a page wider than high is
// turned so that its lines run along the tape. Pages go to standard output,
// Ghostscript's own messages to standard error.
std::vector<std::string> GhostscriptArgs(const GsRequest& request);

}  // namespace cupsfilter
