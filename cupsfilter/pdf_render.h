// The job's PDF drawn by Poppler instead of Ghostscript: whether Poppler
// takes the document, and its pages written as Ghostscript writes them (raw
// PGM at 180 dpi, each at its own size) by the copy of the filter that
// stands in Ghostscript's place in the pipeline.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cupsfilter/page_order.h"
#include "imaging/pdf_pages.h"

namespace cupsfilter {

enum class Renderer {
  kPoppler,      // *document is open
  kGhostscript,  // PostScript, or a PDF Poppler cannot open
  kRefused,      // the job fails; an ERROR line said why
};

// Opens a PDF with Poppler. A PDF it cannot open goes to Ghostscript, with
// one WARNING line saying so; one that needs a password is refused.
// `message` takes the lines for CUPS. No page is read here: the renderer
// reads them, and this process, which forks it, keeps none of what Poppler
// holds of every page read (2.7 KiB a page, 27 MiB for 10000 labels).
Renderer ChooseRenderer(const std::string& path,
                        const std::function<void(const std::string&)>& message,
                        std::unique_ptr<labelimaging::PdfDocument>* document);

// Writes the selected pages in their printing order (page_order.h), the
// whole sequence `passes` times, as raw PGM to `fd`. A page larger than any
// label is written as its header alone, and ends the pages (the stage
// refuses it as it refuses Ghostscript's). 0 when every page was written;
// 1 after a line on standard error.
int WritePdfPages(const labelimaging::PdfDocument& document, const PageSelection& pages, int passes, int fd);

}  // namespace cupsfilter
