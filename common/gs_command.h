// The Ghostscript command that renders a document into the page images the
// page placement stage reads: raw PGM, 180 dpi, each page at its own size.
#pragma once

#include <string>
#include <vector>

#include "common/child_process.h"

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

// How every Ghostscript run starts: `args` (GhostscriptArgs), found on
// PATH, with a minimal environment whose temporary folder and home are
// `private_dir` (a job's own empty folder, removed after the job), in a
// process group of its own and killed with the thread that started it.
// -dSAFER still lets a document write, delete and name as its output file
// whatever lies in the temporary folder: with this one, that is only the
// job's own folder. The standard descriptors are the caller's to set.
SpawnRequest GhostscriptSpawn(const std::vector<std::string>& args, const std::string& private_dir);

}  // namespace process
