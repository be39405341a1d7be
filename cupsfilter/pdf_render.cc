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
using PageRanges = std::vector<std::pair<int, int>>;

bool Selected(const PageRanges& ranges, int page) { return ranges.empty() || labelimaging::InPageRanges(ranges, page); }

// The first selected page larger than any label, or 0.
int TooLargePage(const PdfDocument& document, const PageRanges& ranges, double* width_mm, double* height_mm) {
  const double max_mm = labelimaging::kCustomLengthMm.max + 1;
  for (int i = 0; i < document.page_count(); ++i) {
    if (!Selected(ranges, i + 1) || !document.PageSizeMm(i, width_mm, height_mm)) continue;
    if (*width_mm > max_mm || *height_mm > max_mm) return i + 1;
  }
  return 0;
}

void Say(const std::string& line) { [[maybe_unused]] bool ok = fileutil::WriteAll(2, line + "\n"); }

}  // namespace

Renderer ChooseRenderer(const std::string& path, const std::string& page_list,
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
  PageRanges ranges;
  if (!page_list.empty() && !labelimaging::ParsePageRanges(page_list, &ranges)) ranges.clear();
  double width_mm = 0, height_mm = 0;
  if (const int page = TooLargePage(**document, ranges, &width_mm, &height_mm)) {
    message("ERROR: " + labelimaging::TooLargeNote(page, width_mm, height_mm));
    return Renderer::kRefused;
  }
  return Renderer::kPoppler;
}

int WritePdfPages(const PdfDocument& document, const PageSelection& pages, int passes, int fd) {
  const std::vector<int> order = PageOrder(document.page_count(), pages);
  for (int pass = 0; pass < passes; ++pass) {
    for (const int index : order) {
      labelimaging::GrayImage page;
      if (document.Render(index, labelimaging::kResolutionDpi, &page) != labelimaging::PdfPage::kOk) {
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
