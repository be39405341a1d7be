// Painting a label's layout on a cairo context in dots: codes as rectangles
// on the dot grid, pictures as masks of their darkness, text through Pango,
// the frame as a stroked path. The same calls make the dot raster (an A8
// surface whose alpha is the darkness) and the vector PDF.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "imaging/label_layout.h"

namespace labelimaging {
namespace {

struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

void PaintCode(cairo_t* cr, const LayoutItem& item, int top, int inner) {
  const CodeSymbol& symbol = *item.symbol;
  const int module = item.module;
  const int bars_x = item.start + (item.width - symbol.columns * module) / 2;
  const int bars_top = symbol.two_dimensional ? top + (inner - item.bars) / 2 : top;
  const int row_dots = symbol.two_dimensional ? module : item.bars;
  for (int r = 0; r < symbol.rows; ++r) {
    // A run of dark modules is one rectangle: fewer, cleaner shapes in a PDF.
    for (int c = 0; c < symbol.columns;) {
      if (!symbol.Dark(r, c)) {
        ++c;
        continue;
      }
      int end = c;
      while (end < symbol.columns && symbol.Dark(r, end)) ++end;
      cairo_rectangle(cr, bars_x + c * module, bars_top + r * row_dots, (end - c) * module, row_dots);
      c = end;
    }
  }
  cairo_fill(cr);
  if (item.text != nullptr) {
    const TextBlock& text = *item.text;
    text.Draw(cr, item.start + (item.width - text.width()) / 2, top + inner - text.height());
  }
}

// The picture scaled to the height inside the frame, its darkness as alpha.
bool PaintPicture(cairo_t* cr, const LayoutItem& item, int top, int inner) {
  const GrayImage& picture = *item.picture;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, picture.width);
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    std::copy_n(picture.pixels.data() + static_cast<size_t>(y) * picture.width, picture.width,
                pixels.data() + static_cast<size_t>(y) * stride);
  }
  std::unique_ptr<cairo_surface_t, SurfaceFree> source(cairo_image_surface_create_for_data(
      pixels.data(), CAIRO_FORMAT_A8, picture.width, picture.height, stride));
  if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS) return false;
  cairo_save(cr);
  cairo_rectangle(cr, item.start, top, item.width, inner);
  cairo_clip(cr);
  cairo_translate(cr, item.start, top);
  cairo_scale(cr, static_cast<double>(item.width) / picture.width, static_cast<double>(inner) / picture.height);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source.get());
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  // The picture's own edge pixels at its edges, not a fade into nothing.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_mask(cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
  // A PDF page still holds a snapshot of the source: finishing the source
  // has cairo copy its pixels into the snapshot before they go.
  cairo_surface_finish(source.get());
  return true;
}

// The frame's line, its outer edge `margin` dots from the label's ends and
// on the printable area's edges across, corners rounded by a quarter of
// the height (at most 2 mm).
void PaintFrame(cairo_t* cr, const LabelLayout& layout) {
  const double half = layout.frame.dots / 2.0;
  const double x0 = layout.margin + half, y0 = half;
  const double x1 = layout.length - layout.margin - half, y1 = layout.dots - half;
  cairo_save(cr);
  cairo_set_line_width(cr, layout.frame.dots);
  if (layout.frame.shape == FrameShape::kRounded) {
    const double r = std::min({layout.dots / 4.0, 14.0, (x1 - x0) / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
    cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  } else {
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace

bool PaintLayout(const LabelLayout& layout, cairo_t* cr, bool ink_white) {
  cairo_save(cr);
  if (ink_white && layout.invert) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, layout.length, layout.dots);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
  } else {
    cairo_set_source_rgb(cr, 0, 0, 0);
  }
  const int top = layout.inset;
  const int inner = layout.dots - 2 * layout.inset;
  bool ok = true;
  for (const LayoutItem& item : layout.items) {
    switch (item.kind) {
      case LayoutItem::Kind::kCode: PaintCode(cr, item, top, inner); break;
      case LayoutItem::Kind::kPicture: ok = PaintPicture(cr, item, top, inner) && ok; break;
      case LayoutItem::Kind::kText:
        item.text->Draw(cr, item.start, top + (inner - item.text->height()) / 2);
        break;
    }
  }
  if (layout.frame.shape != FrameShape::kNone) PaintFrame(cr, layout);
  cairo_restore(cr);
  return ok && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace labelimaging
