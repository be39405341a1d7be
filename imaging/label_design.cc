// The layout of a designed label: codes, then the picture, then the text,
// one after another along the tape between the margins, each filling the
// printable height. Everything is drawn on an A8 cairo surface whose alpha
// is the darkness, in the label's view (x along the tape, y across it from
// the lowest printable dot), and turned into the rows a job takes.
#include "imaging/label_design.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "imaging/code_symbol.h"
#include "imaging/model_table.h"
#include "imaging/missing_glyphs.h"
#include "imaging/text_block.h"

namespace labelimaging {
namespace {

constexpr double kDotsPerMm = 180.0 / 25.4;
constexpr int kLinearModuleDots = 2;  // 0.28 mm bars: read by any scanner at 180 dpi
constexpr int kGapDots = 14;          // 2 mm between two items

struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

int MmToDots(double mm) { return static_cast<int>(std::lround(mm * kDotsPerMm)); }

// "30" for a length as the user gave it, "12.3" for a measured one.
std::string MmText(double mm) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", mm);
  return text;
}
std::string Mm(double dots) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", dots / kDotsPerMm);
  return text;
}

// One item of the label and the dots it takes along the tape.
struct Item {
  enum class Kind { kCode, kPicture, kText } kind;
  int width = 0;        // dots along the tape, without quiet zones
  int quiet = 0;        // blank dots a code needs on either side
  int module = 0;       // dots a module (codes)
  const CodeSymbol* symbol = nullptr;
};

void DrawCode(cairo_t* cr, const CodeSymbol& symbol, int module, int x, int dots) {
  const int height = symbol.two_dimensional ? symbol.rows * module : dots;
  const int top = (dots - height) / 2;
  const int row_dots = symbol.two_dimensional ? module : dots;
  for (int r = 0; r < symbol.rows; ++r) {
    for (int c = 0; c < symbol.columns; ++c) {
      if (symbol.Dark(r, c)) cairo_rectangle(cr, x + c * module, top + r * row_dots, module, row_dots);
    }
  }
  cairo_fill(cr);
}

// The picture scaled to the printable height, its darkness as alpha.
bool DrawPicture(cairo_t* cr, const GrayImage& picture, int x, int width, int dots) {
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
  cairo_rectangle(cr, x, 0, width, dots);
  cairo_clip(cr);
  cairo_translate(cr, x, 0);
  cairo_scale(cr, static_cast<double>(width) / picture.width, static_cast<double>(dots) / picture.height);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source.get());
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  // The picture's own edge pixels at its edges, not a fade into nothing.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_mask(cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
  return true;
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
  const int dots = tape.printable_dots;
  // Blank lines alone are nothing to print, on every front end.
  const bool has_text = std::any_of(design.lines.begin(), design.lines.end(), [](const std::string& line) {
    return line.find_first_not_of(" \t\r\n\f\v") != std::string::npos;
  });
  const bool has_picture = design.picture.width > 0 && design.picture.height > 0 &&
                           design.picture.pixels.size() >=
                               static_cast<size_t>(design.picture.width) * design.picture.height;
  if (!has_text && !has_picture && design.codes.empty()) {
    *detail = "nothing to print";
    return DesignError::kEmpty;
  }

  std::vector<CodeSymbol> symbols(design.codes.size());
  std::vector<Item> items;
  for (size_t i = 0; i < design.codes.size(); ++i) {
    const CodeRequest& code = design.codes[i];
    std::string why;
    if (code.data.empty() || !EncodeSymbol(code.symbology, code.data, &symbols[i], &why)) {
      *detail = std::string(SymbologyName(code.symbology)) + " \"" + code.data + "\": " +
                (code.data.empty() ? std::string("no data") : why);
      return DesignError::kCannotEncode;
    }
    const CodeSymbol& symbol = symbols[i];
    Item item{Item::Kind::kCode};
    item.symbol = &symbol;
    if (symbol.two_dimensional) {
      item.module = dots / std::max(symbol.rows, 1);
      if (item.module < 1) {
        *detail = std::string(SymbologyName(code.symbology)) + " \"" + code.data + "\": its " +
                  std::to_string(symbol.rows) + " modules do not fit the tape's " + std::to_string(dots) +
                  " dots";
        return DesignError::kCannotEncode;
      }
    } else {
      item.module = kLinearModuleDots;
    }
    item.width = symbol.columns * item.module;
    item.quiet = symbol.quiet_modules * item.module;
    items.push_back(item);
  }
  if (has_picture) {
    Item item{Item::Kind::kPicture};
    item.width = std::max(1, static_cast<int>(std::lround(static_cast<double>(design.picture.width) * dots /
                                                          design.picture.height)));
    items.push_back(item);
  }
  TextBlock text;
  if (has_text) {
    std::string why;
    switch (text.Set(design.lines, design.font, design.size_pt, design.align, dots, &why)) {
      case TextResult::kOk: break;
      case TextResult::kUnknownFont:
        *detail = "no font of the family \"" + why + "\"";
        return DesignError::kUnknownFont;
      case TextResult::kTooTall:
        *detail = why;
        return DesignError::kTooLong;
      case TextResult::kNoMemory:
        *detail = "out of memory";
        return DesignError::kNoMemory;
    }
    if (!design.allow_missing_glyphs && text.unknown_glyphs() > 0) {
      *detail = MissingGlyphsText(text.MissingCharacters(), design.font);
      return DesignError::kMissingGlyphs;
    }
    Item item{Item::Kind::kText};
    item.width = text.width();
    items.push_back(item);
  }

  // Where each item starts, from the first dot of the content; a code's
  // quiet zone may lie in the margin or the gap when they are as wide.
  const int margin = MmToDots(std::max(design.margin_mm, 0.0));
  std::vector<int> starts;
  int lead = std::max(margin, items.front().quiet);
  int x = lead;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) x += std::max({kGapDots, items[i - 1].quiet, items[i].quiet});
    starts.push_back(x);
    x += items[i].width;
  }
  const int content_end = x;
  const int natural = content_end + std::max(margin, items.back().quiet);
  const int longest = LengthDotsMm(kCustomLengthMm.max);
  int length = natural;
  int shift = 0;
  if (design.length_mm > 0) {
    length = LengthDotsMm(design.length_mm);
    if (length > longest) {
      *detail = "a label of " + MmText(design.length_mm) + " mm is longer than the longest label (" + Mm(longest) + " mm)";
      return DesignError::kTooLarge;
    }
    if (natural > length) {
      *detail = "the content is " + Mm(natural - length) + " mm longer than the " + MmText(design.length_mm) + " mm label";
      return DesignError::kTooLong;
    }
    // The spare tape goes where the alignment puts the text.
    const int spare = length - natural;
    shift = design.align == TextAlign::kLeft ? 0 : design.align == TextAlign::kCenter ? spare / 2 : spare;
  } else if (length > longest) {
    *detail = "the content needs " + Mm(length) + " mm, more than the longest label (" + Mm(longest) + " mm)";
    return DesignError::kTooLarge;
  }

  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(cairo_image_surface_create(CAIRO_FORMAT_A8, length, dots));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    *detail = "out of memory";
    return DesignError::kNoMemory;
  }
  std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
  for (size_t i = 0; i < items.size(); ++i) {
    const int at = starts[i] + shift;
    switch (items[i].kind) {
      case Item::Kind::kCode: DrawCode(cr.get(), *items[i].symbol, items[i].module, at, dots); break;
      case Item::Kind::kPicture:
        if (!DrawPicture(cr.get(), design.picture, at, items[i].width, dots)) {
          *detail = "out of memory";
          return DesignError::kNoMemory;
        }
        break;
      case Item::Kind::kText: text.Draw(cr.get(), at, (dots - text.height()) / 2); break;
    }
  }
  cairo_surface_flush(surface.get());
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    *detail = "out of memory";
    return DesignError::kNoMemory;
  }

  // Row x of the label is column x of the view; its value j is the view's
  // y = dots - 1 - j, the way the job puts value j on dot dots - 1 - j.
  const uint8_t* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  label->dots = dots;
  label->lines = length;
  label->rows.assign(static_cast<size_t>(length) * dots, 0);
  for (int y = 0; y < dots; ++y) {
    const uint8_t* view_row = data + static_cast<size_t>(y) * stride;
    const int j = dots - 1 - y;
    for (int column = 0; column < length; ++column) label->rows[static_cast<size_t>(column) * dots + j] = view_row[column];
  }
  return DesignError::kNone;
}

}  // namespace labelimaging
