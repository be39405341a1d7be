// A PDF document's pages rendered in this process with Poppler, one page at
// a time, as 8-bit grey rows at the page's own size: what Ghostscript's raw
// PGM gives the page placement rule, without starting Ghostscript. Text and
// vector graphics are drawn without anti-aliasing (bar codes and small text
// stay as sharp as on the dot grid); images keep their tones.
//
// Only one page's pixels are held at a time. A page larger than any label
// (over kCustomLengthMm.max a side) is refused before it is drawn: a PDF may
// name pages of 200 inches.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "imaging/page_placement.h"

namespace labelimaging {

enum class PdfOpen {
  kOk,
  kUnreadable,  // not a PDF Poppler can read (damaged, or another format)
  kLocked,      // encrypted; it needs a password to open
  kNoPages,
};

enum class PdfPage {
  kOk,
  kTooLarge,  // a side over the longest label; nothing was drawn
  kFailed,    // Poppler drew nothing
};

// The size of a page in pixels at `dpi`, as Poppler and Ghostscript both
// size a page: the points rounded to the nearest pixel.
int PointsToPixels(double points, int dpi);

class PdfDocument {
 public:
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  static PdfOpen OpenFile(const std::string& path, std::unique_ptr<PdfDocument>* document);
  // The bytes must outlive the document.
  static PdfOpen OpenData(const char* data, size_t size, std::unique_ptr<PdfDocument>* document);

  int page_count() const;

  // The size of page `index` (from 0) in pixels at `dpi`, turned as its
  // /Rotate says (at least one pixel a side); false when the page cannot be
  // read.
  bool PageSize(int index, int dpi, int* width, int* height) const;
  // The size of page `index` in mm (width by height as it is viewed).
  bool PageSizeMm(int index, double* width_mm, double* height_mm) const;

  // Draws page `index` at `dpi` into *page (white paper, 0 black).
  PdfPage Render(int index, int dpi, GrayImage* page) const;

 private:
  struct Poppler;
  explicit PdfDocument(std::unique_ptr<Poppler> poppler);
  static PdfOpen Take(std::unique_ptr<Poppler> poppler, std::unique_ptr<PdfDocument>* document);
  std::unique_ptr<Poppler> poppler_;
};

// How drawing a document's pages ended.
struct PdfDrawEnd {
  PdfPage result = PdfPage::kOk;  // kOk: every wanted page went to the sink
  bool stopped = false;           // the sink asked to stop
  int page = 0;                   // the page (from 1) that ended it
  double width_mm = 0, height_mm = 0;  // that page's size, for kTooLarge
};

// Draws the wanted pages (every page when `wanted` is empty) in order at
// `dpi`, one at a time, each handed to `sink` before the next is drawn;
// stops at the first page that cannot be drawn or when `sink` gives false.
PdfDrawEnd DrawPdfPages(const PdfDocument& document, int dpi, const std::function<bool(int index)>& wanted,
                        const std::function<bool(const GrayImage& page)>& sink);

// True when the bytes begin like a PDF file ("%PDF-" within the first
// kilobyte, as readers accept it).
bool LooksLikePdf(const char* data, size_t size);
// The same of a file's first kilobyte; false when it cannot be read.
bool FileLooksLikePdf(const std::string& path);

}  // namespace labelimaging
