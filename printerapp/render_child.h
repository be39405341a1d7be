// A document's pages drawn in a child process and read back by the job:
// Ghostscript (PostScript, and a PDF Poppler cannot open) or the program's
// own PDF drawing child (pdf_drawing.h), each writing raw PGM pages to a
// pipe. The child is bounded: a private, empty folder of the job's own
// (mode 0700, removed after it) as its only place to write, a minimal
// environment, a process group that is killed whole, and death with the
// server. The pipe is read with a poll that sees a cancel within a tenth
// of a second and a page past the printer's page time limit; either kills
// the child's group at once. A page larger than any label is refused at
// its header, before its pixels are drawn.
#pragma once

#include <pappl/pappl.h>

#include <functional>
#include <string>
#include <vector>

#include "imaging/model_table.h"
#include "imaging/page_placement.h"

namespace printerapp {

enum class ChildKind { kGhostscript, kPdfDrawing };

struct RenderRequest {
  ChildKind kind = ChildKind::kGhostscript;
  // Ghostscript's arguments, argv[0] first; for the PDF drawing child the
  // document's path alone.
  std::vector<std::string> args;
  int page_seconds = labelimaging::kDefaultPageSeconds;  // the most a page may take, from the last page's end
};

enum class RenderEnd {
  kDone,         // the child ended (status tells how), every page taken
  kCanceled,     // the job was cancelled: the child was killed
  kTimedOut,     // a page took longer than page_seconds: the child was killed
  kRefused,      // the page taker gave false (it reported why)
  kTooLarge,     // a page larger than any label: width_mm, height_mm
  kMalformed,    // the child's output was no PGM pages
  kStartFailed,  // the child could not be started (message says why)
};

struct RenderResult {
  RenderEnd end = RenderEnd::kStartFailed;
  int status = -1;  // the child's exit status (process::kKilled when a signal ended it)
  int pages = 0;    // pages taken
  double width_mm = 0, height_mm = 0;
  std::string message;  // what the child said on its standard error (the first 4 KB)
};

// Runs the child to its end and hands each page to `take` (which prints
// it, and gives false to stop).
RenderResult RenderPages(pappl_job_t* job, const RenderRequest& request,
                         const std::function<bool(labelimaging::GrayImage& page)>& take);

}  // namespace printerapp
