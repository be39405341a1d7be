// The printer application's PDF drawing child: the program started with
// kDrawPdfArgument and a document's path draws the document's pages with
// Poppler, one at a time, and writes them to its standard output as raw PGM
// at 180 dpi, as Ghostscript would. The server itself never runs Poppler on
// a document: a page that takes for ever (a content stream of 4 GiB listed
// a thousand times) or a page of huge size costs the child, which a cancel
// or the page time limit kills. Its exit status says how it ended, a line
// on its standard error why, in words a job can show.
#pragma once

namespace printerapp {

inline constexpr const char* kDrawPdfArgument = "--draw-pdf-pages";

enum class DrawPdfStatus : int {
  kPrinted = 0,
  kUnreadable = 3,  // not a PDF Poppler reads: Ghostscript may
  kLocked = 4,      // encrypted, needs a password
  kTooLarge = 5,    // a page larger than any label; nothing of it drawn
  kPageFailed = 6,  // Poppler drew nothing of a page
  kOutputFailed = 7,
};

// The child's whole run; gives its exit status.
int DrawPdfPagesToStdout(const char* path);

}  // namespace printerapp
