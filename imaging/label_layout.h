// Where everything of a designed label goes: the codes, pictures and text
// measured in dots and placed along the tape between the margins (and
// inside the frame), then painted on any cairo context, the dot raster of
// DrawLabel or the vector PDF of PaintLabel alike. Internal to labeldesign.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/code_symbol.h"
#include "imaging/label_design.h"
#include "imaging/text_block.h"

namespace labelimaging {

struct LayoutItem {
  enum class Kind { kCode, kPicture, kText } kind = Kind::kText;
  int start = 0;   // first dot along the tape
  int width = 0;   // dots along the tape, without quiet zones
  int quiet = 0;   // blank dots a code needs on either side
  int module = 0;  // dots a module (codes)
  int bars = 0;    // dots across of a linear code's bars
  const CodeSymbol* symbol = nullptr;
  const GrayImage* picture = nullptr;
  const TextBlock* text = nullptr;  // the label's text, or a code's human-readable text
};

struct LabelLayout {
  int dots = 0;    // the tape's printable dots, across
  int length = 0;  // dots along the tape
  int inset = 0;   // dots across kept for the frame on either side
  int margin = 0;  // dots along the tape outside the frame
  Frame frame;
  bool invert = false;
  std::vector<CodeSymbol> symbols;
  std::vector<std::unique_ptr<TextBlock>> texts;
  std::vector<LayoutItem> items;
};

// Measures and places the design on the tape. On an error `detail` says
// what, in words for the user. The layout points into `design`'s pictures:
// it lives no longer than the design.
DesignError LayOutLabel(const LabelDesign& design, const Tape& tape, LabelLayout* layout, std::string* detail);

// Paints the layout in dots (x along the tape, y across from the printable
// area's top edge). `ink_white` paints an inverted label as it shows: a
// black ground and white ink (the vector PDF); without it everything is
// black ink and the caller inverts the dots (the raster). False when cairo
// could not draw (out of memory).
bool PaintLayout(const LabelLayout& layout, cairo_t* cr, bool ink_white);

}  // namespace labelimaging
