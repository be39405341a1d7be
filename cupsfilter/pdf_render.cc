// Poppler in Ghostscript's place for a PDF job.
#include "cupsfilter/pdf_render.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "common/file_util.h"
#include "imaging/model_table.h"
#include "imaging/page_placement.h"
#include "imaging/page_units.h"
#include "imaging/pgm_stream.h"
#include "imaging/placement_note.h"

namespace cupsfilter {
namespace {

using labelimaging::PdfDocument;
using labelimaging::PdfOpen;
void Say(const std::string& line) { [[maybe_unused]] bool ok = fileutil::WriteAll(2, line + "\n"); }

// A page larger than any label goes to the stage as Ghostscript names one:
// the header of its size alone, which the stage refuses with the job's
// ERROR line. The renderer ends well, so that the stage's reason is the
// one told.
int WriteTooLargeHeader(const PdfDocument& document, int index, int fd) {
  int width = 0, height = 0;
  if (!document.PageSize(index, labelimaging::kResolutionDpi, &width, &height)) {
    Say("page " + std::to_string(index + 1) + " cannot be drawn");
    return 1;
  }
  if (!fileutil::WriteAll(fd, "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n")) {
    Say(std::string("cannot pass on the pages: ") + std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

Renderer ChooseRenderer(const std::string& path,
                        const std::function<void(const std::string&)>& message,
                        std::unique_ptr<PdfDocument>* document) {
  if (!labelimaging::FileLooksLikePdf(path)) return Renderer::kGhostscript;
  switch (PdfDocument::OpenFile(path, document)) {
    case PdfOpen::kOk:
      break;
    case PdfOpen::kLocked:
      message("ERROR: The PDF document is encrypted and cannot be opened without its password");
      return Renderer::kRefused;
    case PdfOpen::kUnreadable:
    case PdfOpen::kNoPages:
      message("WARNING: Poppler cannot open the PDF document; Ghostscript renders it instead");
      return Renderer::kGhostscript;
  }
  return Renderer::kPoppler;
}

int WritePdfPages(const PdfDocument& document, const PageSelection& pages, int passes, int fd) {
  const std::vector<int> order = PageOrder(document.page_count(), pages);
  for (int pass = 0; pass < passes; ++pass) {
    for (const int index : order) {
      labelimaging::GrayImage page;
      const labelimaging::PdfPage drawn = document.Render(index, labelimaging::kResolutionDpi, &page);
      if (drawn == labelimaging::PdfPage::kTooLarge) return WriteTooLargeHeader(document, index, fd);
      if (drawn != labelimaging::PdfPage::kOk) {
        Say("page " + std::to_string(index + 1) + " cannot be drawn");
        return 1;
      }
      if (!labelimaging::WritePgmPage(fd, page)) {
        Say(std::string("cannot pass on the pages: ") + std::strerror(errno));
        return 1;
      }
    }
  }
  return 0;
}

}  // namespace cupsfilter
