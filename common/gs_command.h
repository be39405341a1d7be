// The Ghostscript command that renders a document into the page images the
// page placement stage reads: raw PGM, 180 dpi, each page at its own size.
#pragma once

#include <string>
#include <vector>

namespace process {

struct GsRequest {
  std::string program = "gs";
  std::string document;  // path of the PDF or PostScript file
  int passes = 1;        // times the document is rendered in a row (collated copies)
  std::string page_list;  // Ghostscript's -sPageList, empty for every page
};

// The argument vector, argv[0] first. Every page is rendered at 180 dpi at
// its own size as raw PGM (the page placement stage puts it on the label).
// Pages go to standard output, Ghostscript's own messages to standard error.
std::vector<std::string> GhostscriptArgs(const GsRequest& request);

}  // namespace process
