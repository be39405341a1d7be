// cairo's PDF surface in points; each page scaled to dots at 180 dpi, the
// printable dots centred across the tape's width as the printer puts them.
#include "labelprint/vector_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

namespace labelprint {
namespace {

// Paints each design again through cairo into a PDF held in the caller's string. The drawn labels
// supply page length and printable width, while the contents at the same index supply lines and
// codes. One dot is 72 / 180 = 0.4 points.
constexpr double kPointsPerDot = 72.0 / 180.0;
constexpr double kPointsPerMm = 72.0 / 25.4;

// Cairo may deliver the document in several pieces, so each is appended.
cairo_status_t AppendPdf(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool VectorPdfOfLabels(const labelimaging::Tape& tape, labelimaging::LabelDesign design,
                       const std::vector<LabelContent>& contents,
                       const std::vector<labelimaging::DrawnLabel>& labels, std::string* pdf, std::string* detail) {
  const double width_pt = tape.sold_width_mm * kPointsPerMm;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(AppendPdf, pdf, 72, width_pt);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "labelprint");
  cairo_t* cr = cairo_create(surface);
  bool drawn = !labels.empty() && labels.size() == contents.size();
  for (size_t i = 0; drawn && i < labels.size(); ++i) {
    // The size has to be set before anything is drawn on the page; 353 lines give 141.2 points.
    cairo_pdf_surface_set_size(surface, labels[i].lines * kPointsPerDot, width_pt);
    design.lines = contents[i].lines;
    design.codes = contents[i].codes;
    cairo_save(cr);
    // Shifted before scaling, so the margin is in points: 70 dots take 28 of a 12 mm page's 34.02,
    // leaving 3.01 each side.
    cairo_translate(cr, 0, (width_pt - labels[i].dots * kPointsPerDot) / 2);
    cairo_scale(cr, kPointsPerDot, kPointsPerDot);
    drawn = labelimaging::PaintLabel(design, tape, cr, detail) == labelimaging::DesignError::kNone;
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  // Finishing writes out what cairo still holds, so the surface status is read only afterwards.
  cairo_surface_finish(surface);
  const bool finished = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (drawn && !(ok && finished)) *detail = "cairo could not write the PDF";
  return drawn && ok && finished;
}

}  // namespace labelprint
