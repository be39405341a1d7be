// Fuzzes the PDF page source: any bytes opened as a PDF either are refused
// or give pages whose drawing has the size the page names (within the
// longest label's limit) and no more pixels than that.
#include <poppler-global.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "imaging/pdf_pages.h"

namespace {

[[noreturn]] void Fail(const std::string& what) { fuzzkit::Fail("pdf_pages_fuzz", what); }

void Quiet(const std::string&, void*) {}

// A low resolution keeps each input cheap; the size checks are the same
// code at any resolution. Two pages show the source going on after one.
constexpr int kDpi = 36;
constexpr int kPages = 2;

void CheckPage(const labelimaging::PdfDocument& document, int index) {
  int width = 0, height = 0;
  double width_mm = 0, height_mm = 0;
  const bool sized = document.PageSize(index, kDpi, &width, &height);
  if (sized != document.PageSizeMm(index, &width_mm, &height_mm)) Fail("the page's two sizes disagree");
  labelimaging::GrayImage page;
  switch (document.Render(index, kDpi, &page)) {
    case labelimaging::PdfPage::kOk:
      if (!sized) Fail("a page without a size was drawn");
      if (page.width != width || page.height != height) Fail("drawn at another size");
      if (page.pixels.size() != static_cast<size_t>(page.width) * static_cast<size_t>(page.height)) {
        Fail("pixel buffer size differs from the page's");
      }
      break;
    case labelimaging::PdfPage::kTooLarge:
      if (width_mm <= 1001 && height_mm <= 1001) Fail("a page within the limit was refused as too large");
      if (!page.pixels.empty()) Fail("pixels kept for a page too large");
      break;
    case labelimaging::PdfPage::kFailed:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (poppler::set_debug_error_function(Quiet, nullptr), true);
  (void)quiet;
  std::unique_ptr<labelimaging::PdfDocument> document;
  const labelimaging::PdfOpen opened =
      labelimaging::PdfDocument::OpenData(reinterpret_cast<const char*>(data), size, &document);
  if (opened != labelimaging::PdfOpen::kOk) {
    if (document) Fail("a refused document was kept");
    return 0;
  }
  if (!document || document->page_count() <= 0) Fail("an open document without pages");
  for (int i = 0; i < document->page_count() && i < kPages; ++i) CheckPage(*document, i);
  return 0;
}
