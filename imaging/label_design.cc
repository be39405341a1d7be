// A designed label drawn: the layout (imaging/label_layout.h) painted on
// an A8 cairo surface whose alpha is the darkness, in the label's view (x
// along the tape, y across it from the printable area's top edge), and
// turned into the rows a job takes; or painted as vectors for a PDF.
#include "imaging/label_design.h"

#include <cairo.h>

#include <memory>

#include "imaging/label_layout.h"

namespace labelimaging {
namespace {

struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

DesignError NoMemory(std::string* detail) {
  *detail = "out of memory";
  return DesignError::kNoMemory;
}

}  // namespace

bool ParseSymbology(std::string_view name, Symbology* symbology) {
  for (Symbology s : {Symbology::kQr, Symbology::kCode128, Symbology::kEan13, Symbology::kCode39,
                      Symbology::kDataMatrix}) {
    if (name == SymbologyName(s)) {
      *symbology = s;
      return true;
    }
  }
  return false;
}

const char* SymbologyName(Symbology symbology) {
  switch (symbology) {
    case Symbology::kQr: return "qr";
    case Symbology::kCode128: return "code128";
    case Symbology::kEan13: return "ean13";
    case Symbology::kCode39: return "code39";
    case Symbology::kDataMatrix: return "datamatrix";
  }
  return "qr";
}

DesignError DrawLabel(const LabelDesign& design, const Tape& tape, DrawnLabel* label, std::string* detail) {
  LabelLayout layout;
  const DesignError error = LayOutLabel(design, tape, &layout, detail);
  if (error != DesignError::kNone) return error;
  const int dots = layout.dots, length = layout.length;
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(cairo_image_surface_create(CAIRO_FORMAT_A8, length, dots));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return NoMemory(detail);
  std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  if (!PaintLayout(layout, cr.get(), false)) return NoMemory(detail);
  cairo_surface_flush(surface.get());

  // Row x of the label is column x of the view; its value j is the view's
  // y = dots - 1 - j, the way the job puts value j on dot dots - 1 - j.
  // Inverted, every dot of the label is the other way round.
  const uint8_t* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const uint8_t flip = layout.invert ? 255 : 0;
  label->dots = dots;
  label->lines = length;
  label->rows.assign(static_cast<size_t>(length) * dots, 0);
  for (int y = 0; y < dots; ++y) {
    const uint8_t* view_row = data + static_cast<size_t>(y) * stride;
    const int j = dots - 1 - y;
    for (int column = 0; column < length; ++column) {
      label->rows[static_cast<size_t>(column) * dots + j] = view_row[column] ^ flip;
    }
  }
  return DesignError::kNone;
}

DesignError PaintLabel(const LabelDesign& design, const Tape& tape, cairo_t* cr, std::string* detail) {
  LabelLayout layout;
  const DesignError error = LayOutLabel(design, tape, &layout, detail);
  if (error != DesignError::kNone) return error;
  return PaintLayout(layout, cr, true) ? DesignError::kNone : NoMemory(detail);
}

}  // namespace labelimaging
