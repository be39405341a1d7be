// Poppler's C++ interface behind the PDF page source.
#include "imaging/pdf_pages.h"

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

#include "imaging/ink_reduce.h"
#include "imaging/model_table.h"
#include "imaging/page_units.h"

namespace labelimaging {

struct PdfDocument::Poppler {
  std::unique_ptr<poppler::document> document;
};

namespace {


// The page's crop box (what viewers and pdftopdf's pages show) in points,
// width by height as the page is viewed.
bool ViewedSize(const poppler::document& document, int index, double* width, double* height) {
  if (index < 0 || index >= document.pages()) return false;
  const std::unique_ptr<poppler::page> page(document.create_page(index));
  if (!page) return false;
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  *width = box.width();
  *height = box.height();
  const poppler::page::orientation_enum turn = page->orientation();
  if (turn == poppler::page::landscape || turn == poppler::page::seascape) std::swap(*width, *height);
  return *width > 0 && *height > 0;
}

// Label pages are drawn at this many times the asked resolution and
// reduced by the any-part-of-the-pixel rule (ink_reduce.h): three times
// finds every shape a third of a pixel wide, which keeps the dots within
// about 1.5 % of Ghostscript's at a quarter of four times' cost.
constexpr int kFineFactor = 3;
// A page larger than any label is scaled down onto it anyway: drawn once.
constexpr size_t kLargestLabelPixels = size_t{2} << 20;

int FineFactor(const GrayImage& page) {
  return page.pixels.size() > kLargestLabelPixels ? 1 : kFineFactor;
}

struct FineDrawing {
  int factor = 1;
  int dpi = 0;
  int width = 0, height = 0;  // the whole page at `dpi`
  int first_row = 0;          // the fine row where the page's first row begins
};

// Poppler turns the white of calibrated grey (/CalGray, as the PDFs that
// cups-filters makes of a client's raster) into 250, not 255: halftoned,
// the whole label would be sprinkled with dots. Tones that close to white
// are the paper; the printers cannot show them anyway.
constexpr uint8_t kPaperFrom = 250;

void WhitenPaper(uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    if (row[x] >= kPaperFrom) row[x] = 255;
  }
}

// Draws the page's rows [row, row + rows) finely and reduces them into *page.
bool DrawBand(const poppler::page& source, const FineDrawing& fine, int row, int rows, GrayImage* page) {
  const int top = std::max(0, row * fine.factor + fine.first_row);
  const int bottom = std::min(fine.height, (row + rows) * fine.factor + fine.first_row);
  uint8_t* out = page->pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(page->width);
  if (bottom <= top) {
    std::memset(out, 255, static_cast<size_t>(rows) * static_cast<size_t>(page->width));
    return true;
  }
  poppler::page_renderer renderer;
  // No anti-aliasing: edges fall on whole pixels.
  renderer.set_render_hints(0);
  renderer.set_image_format(poppler::image::format_gray8);
  renderer.set_paper_color(0xffffffff);
  const poppler::image drawn = renderer.render_page(&source, fine.dpi, fine.dpi, 0, top, fine.width, bottom - top);
  if (!drawn.is_valid() || drawn.format() != poppler::image::format_gray8 || drawn.height() != bottom - top) {
    return false;
  }
  const auto* pixels = reinterpret_cast<const uint8_t*>(drawn.const_data());
  const size_t stride = static_cast<size_t>(drawn.bytes_per_row());
  for (int y = 0; y < rows; ++y) {
    const int first = (row + y) * fine.factor + fine.first_row;
    const int from = std::clamp(first, top, bottom);
    const int to = std::clamp(first + fine.factor, top, bottom);
    uint8_t* row_out = out + static_cast<size_t>(y) * static_cast<size_t>(page->width);
    ReduceInkRow(pixels + static_cast<size_t>(from - top) * stride, stride, drawn.width(), to - from, fine.factor,
                 page->width, row_out);
    WhitenPaper(row_out, page->width);
  }
  return true;
}

}  // namespace

int PointsToPixels(double points, int dpi) { return static_cast<int>(points * dpi / kPointsPerInch + 0.5); }

PdfDocument::PdfDocument(std::unique_ptr<Poppler> poppler) : poppler_(std::move(poppler)) {}
PdfDocument::~PdfDocument() = default;

PdfOpen PdfDocument::Take(std::unique_ptr<Poppler> poppler, std::unique_ptr<PdfDocument>* document) {
  if (!poppler->document) return PdfOpen::kUnreadable;
  if (poppler->document->is_locked()) return PdfOpen::kLocked;
  if (poppler->document->pages() <= 0) return PdfOpen::kNoPages;
  document->reset(new PdfDocument(std::move(poppler)));
  return PdfOpen::kOk;
}

PdfOpen PdfDocument::OpenFile(const std::string& path, std::unique_ptr<PdfDocument>* document) {
  auto poppler = std::make_unique<Poppler>();
  poppler->document.reset(poppler::document::load_from_file(path));
  return Take(std::move(poppler), document);
}

PdfOpen PdfDocument::OpenData(const char* data, size_t size, std::unique_ptr<PdfDocument>* document) {
  if (size > static_cast<size_t>(INT32_MAX)) return PdfOpen::kUnreadable;
  auto poppler = std::make_unique<Poppler>();
  poppler->document.reset(poppler::document::load_from_raw_data(data, static_cast<int>(size)));
  return Take(std::move(poppler), document);
}

int PdfDocument::page_count() const { return poppler_->document->pages(); }

bool PdfDocument::PageSizeMm(int index, double* width_mm, double* height_mm) const {
  double width = 0, height = 0;
  if (!ViewedSize(*poppler_->document, index, &width, &height)) return false;
  *width_mm = width * kMmPerInch / kPointsPerInch;
  *height_mm = height * kMmPerInch / kPointsPerInch;
  return true;
}

bool PdfDocument::PageSize(int index, int dpi, int* width, int* height) const {
  double w = 0, h = 0;
  if (!ViewedSize(*poppler_->document, index, &w, &h)) return false;
  *width = std::max(1, PointsToPixels(w, dpi));
  *height = std::max(1, PointsToPixels(h, dpi));
  return true;
}

PdfPage PdfDocument::Render(int index, int dpi, GrayImage* page) const {
  double width = 0, height = 0;
  if (!ViewedSize(*poppler_->document, index, &width, &height)) return PdfPage::kFailed;
  const double max_points = (kCustomLengthMm.max + 1) / kMmPerInch * kPointsPerInch;
  if (width > max_points || height > max_points) return PdfPage::kTooLarge;
  const std::unique_ptr<poppler::page> source(poppler_->document->create_page(index));
  if (!source) return PdfPage::kFailed;

  page->width = std::max(1, PointsToPixels(width, dpi));
  page->height = std::max(1, PointsToPixels(height, dpi));
  page->pixels.assign(static_cast<size_t>(page->width) * static_cast<size_t>(page->height), 0);
  FineDrawing fine;
  fine.factor = FineFactor(*page);
  fine.dpi = dpi * fine.factor;
  fine.width = std::max(1, PointsToPixels(width, fine.dpi));
  fine.height = std::max(1, PointsToPixels(height, fine.dpi));
  // Ghostscript puts the page's lower edge on a whole pixel and cuts the
  // fraction of a pixel off the top; so do we, to the finer grid.
  fine.first_row = static_cast<int>(std::lround((height * dpi / kPointsPerInch - page->height) * fine.factor));

  // A band of rows at a time: the finer drawing takes no more memory than
  // the page's own rows (or 4 MiB for a small page), and no more than
  // 8 MiB for a large one (a page of 1000 x 1000 mm is 50 M pixels: drawn
  // whole, Poppler's bitmap and its copy would take twice that again).
  const size_t budget = std::clamp<size_t>(page->pixels.size(), size_t{4} << 20, size_t{8} << 20);
  const size_t fine_row_bytes = static_cast<size_t>(fine.width) * static_cast<size_t>(fine.factor);
  const int band = static_cast<int>(std::clamp<size_t>(budget / fine_row_bytes, 1, static_cast<size_t>(page->height)));
  for (int row = 0; row < page->height; row += band) {
    if (!DrawBand(*source, fine, row, std::min(band, page->height - row), page)) return PdfPage::kFailed;
  }
  return PdfPage::kOk;
}

PdfDrawEnd DrawPdfPages(const PdfDocument& document, int dpi, const std::function<bool(int index)>& wanted,
                        const std::function<bool(const GrayImage& page)>& sink) {
  PdfDrawEnd end;
  for (int i = 0; i < document.page_count(); ++i) {
    if (wanted && !wanted(i)) continue;
    GrayImage page;
    end.page = i + 1;
    end.result = document.Render(i, dpi, &page);
    if (end.result == PdfPage::kTooLarge) document.PageSizeMm(i, &end.width_mm, &end.height_mm);
    if (end.result != PdfPage::kOk) return end;
    if (!sink(page)) {
      end.stopped = true;
      return end;
    }
  }
  return end;
}

bool LooksLikePdf(const char* data, size_t size) {
  const std::string_view head(data, size < 1024 ? size : 1024);
  return head.find("%PDF-") != std::string_view::npos;
}

bool FileLooksLikePdf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[1024];
  ssize_t got;
  while ((got = ::read(fd, head, sizeof head)) < 0 && errno == EINTR) {
  }
  ::close(fd);
  return got > 0 && LooksLikePdf(head, static_cast<size_t>(got));
}

}  // namespace labelimaging
