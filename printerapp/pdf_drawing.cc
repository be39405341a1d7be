// The PDF drawing child's run.
#include "printerapp/pdf_drawing.h"

#include <poppler-global.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "imaging/page_units.h"
#include "imaging/pdf_pages.h"
#include "imaging/pgm_stream.h"
#include "imaging/placement_note.h"

namespace printerapp {
namespace {

// Poppler's own complaints about a damaged document would fill the
// message pipe; the job's reason is the one line this child writes.
void Quiet(const std::string&, void*) {}

// Pairs the line on standard error with the exit status, so that a failing path can return both in
// one statement.
int Say(DrawPdfStatus status, const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  return static_cast<int>(status);
}

}  // namespace

// Opens the document, draws its pages into standard output through a callback, and maps each way
// this can end to one DrawPdfStatus.
int DrawPdfPagesToStdout(const char* path) {
  poppler::set_debug_error_function(Quiet, nullptr);
  std::unique_ptr<labelimaging::PdfDocument> document;
  switch (labelimaging::PdfDocument::OpenFile(path, &document)) {
    case labelimaging::PdfOpen::kOk:
      break;
    case labelimaging::PdfOpen::kLocked:
      return Say(DrawPdfStatus::kLocked, "The PDF document is encrypted and cannot be opened without its password.");
    // A document without pages shares the status of an unreadable one.
    case labelimaging::PdfOpen::kUnreadable:
    case labelimaging::PdfOpen::kNoPages:
      return Say(DrawPdfStatus::kUnreadable, "Poppler cannot open the PDF document.");
  }
  const labelimaging::PdfDrawEnd end =
      labelimaging::DrawPdfPages(*document, labelimaging::kResolutionDpi, {}, [](const labelimaging::GrayImage& page) {
        return labelimaging::WritePgmPage(STDOUT_FILENO, page);
      });
  // Tested before the result, so a run that was stopped gives kOutputFailed whatever the result
  // holds, and writes no line.
  if (end.stopped) return static_cast<int>(DrawPdfStatus::kOutputFailed);
  switch (end.result) {
    case labelimaging::PdfPage::kOk:
      return static_cast<int>(DrawPdfStatus::kPrinted);
    case labelimaging::PdfPage::kTooLarge:
      return Say(DrawPdfStatus::kTooLarge, labelimaging::TooLargeNote(end.page, end.width_mm, end.height_mm));
    // Leaves the switch for the shared return below, which names the page that failed.
    case labelimaging::PdfPage::kFailed:
      break;
  }
  return Say(DrawPdfStatus::kPageFailed, "Poppler cannot draw page " + std::to_string(end.page) + " of the PDF document.");
}

}  // namespace printerapp
