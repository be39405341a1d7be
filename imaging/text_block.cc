// Pango's side of the label: one layout per text block, sized in whole
// dots. Absolute font sizes (device units) keep the resolution out of the
// font map, whichever the thread's default map is set to.
#include "imaging/text_block.h"

#include <pango/pangocairo.h>
#include <strings.h>

#include <cmath>
#include <cstdio>

namespace labelimaging {
namespace {

// Lays out lines of text with Pango within a height in dots and draws them with cairo. Set builds
// everything in a local Pango struct, checks or finds the font size by measuring, and stores the
// result only on success. Draw, unknown_glyphs and MissingCharacters work on that stored layout,
// and draw or report nothing before a Set has succeeded.
constexpr double kDotsPerPoint = 180.0 / 72.0;

template <typename T>
struct GFree {
  void operator()(T* object) const { g_object_unref(object); }
};

struct DescriptionFree {
  void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};

struct OptionsFree {
  void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};

PangoAlignment PangoAlignmentOf(TextAlign align) {
  switch (align) {
    case TextAlign::kLeft: return PANGO_ALIGN_LEFT;
    case TextAlign::kCenter: return PANGO_ALIGN_CENTER;
    case TextAlign::kRight: return PANGO_ALIGN_RIGHT;
  }
  return PANGO_ALIGN_LEFT;
}

}  // namespace

struct TextBlock::Pango {
  std::unique_ptr<PangoContext, GFree<PangoContext>> context;
  std::unique_ptr<PangoLayout, GFree<PangoLayout>> layout;
  std::unique_ptr<PangoFontDescription, DescriptionFree> description;
};

// Gives the family through the pointer in both outcomes, so that the caller can name it in a
// message: "Sans Bold 12" gives "Sans", and a text without a family comes back whole.
bool FontFamilyKnown(const std::string& font, std::string* family) {
  std::unique_ptr<PangoFontDescription, DescriptionFree> description(
      pango_font_description_from_string(font.c_str()));
  // The name belongs to the description, so it is copied below before the description is freed.
  const char* name = description ? pango_font_description_get_family(description.get()) : nullptr;
  if (name == nullptr || *name == '\0') {
    *family = font;
    return false;
  }
  *family = name;
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
  bool known = false;
  for (int i = 0; i < count && !known; ++i) known = strcasecmp(pango_font_family_get_name(families[i]), name) == 0;
  // Only the array is ours to free; the families belong to the font map.
  g_free(families);
  return known;
}

TextBlock::TextBlock() = default;
TextBlock::~TextBlock() = default;

TextResult TextBlock::Set(const std::vector<std::string>& lines, const std::string& font, double size_pt,
                          TextAlign align, int height_dots, std::string* detail) {
  std::string family;
  // Pango would silently put another font in place of an unknown one, so this has to be checked
  // first.
  if (!FontFamilyKnown(font, &family)) {
    *detail = family;
    return TextResult::kUnknownFont;
  }
  auto pango = std::make_unique<Pango>();
  pango->context.reset(pango_font_map_create_context(pango_cairo_font_map_get_default()));
  std::unique_ptr<cairo_font_options_t, OptionsFree> options(cairo_font_options_create());
  if (!pango->context || cairo_font_options_status(options.get()) != CAIRO_STATUS_SUCCESS) return TextResult::kNoMemory;
  // Without antialiasing a glyph pixel is either set or clear, with no grey edges.
  cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(pango->context.get(), options.get());
  pango->layout.reset(pango_layout_new(pango->context.get()));
  pango->description.reset(pango_font_description_from_string(font.c_str()));
  if (!pango->layout || !pango->description) return TextResult::kNoMemory;

  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  pango_layout_set_text(pango->layout.get(), text.c_str(), static_cast<int>(text.size()));
  pango_layout_set_alignment(pango->layout.get(), PangoAlignmentOf(align));

  // Leaves the layout at the size measured last, so the final call decides the size drawn. The
  // layout keeps its own copy of the description, which is why it is set again after each change.
  auto measure = [&](double size_dots, int* width, int* height) {
    pango_font_description_set_absolute_size(pango->description.get(), size_dots * PANGO_SCALE);
    pango_layout_set_font_description(pango->layout.get(), pango->description.get());
    PangoRectangle logical;
    pango_layout_get_pixel_extents(pango->layout.get(), nullptr, &logical);
    *width = logical.width;
    *height = logical.height;
  };

  int width = 0, height = 0;
  if (size_pt > 0) {
    // 12 pt become 12 * 2.5 = 30 dots.
    measure(size_pt * kDotsPerPoint, &width, &height);
    if (height > height_dots) {
      char text_detail[160];
      std::snprintf(text_detail, sizeof text_detail, "the text at %g pt is %d dots tall; the tape prints %d", size_pt,
                    height, height_dots);
      *detail = text_detail;
      return TextResult::kTooTall;
    }
  } else {
    // Line heights grow with the size nearly in proportion; hinting rounds
    // them, so the size found from a large trial is stepped down until the
    // block fits.
    constexpr double kTrial = 100.0;
    measure(kTrial, &width, &height);
    // Also keeps the division below from dividing by zero.
    if (height <= 0) return TextResult::kNoMemory;
    // If 100 dots of font size give a block 120 dots tall and 70 are allowed, the first guess is
    // 100 * 70 / 120 = 58.3.
    double size = kTrial * height_dots / height;
    measure(size, &width, &height);
    for (int step = 0; height > height_dots && step < 50; ++step) {
      size *= 0.98;
      measure(size, &width, &height);
    }
  }
  // Nothing in the block changes before this point, so a failed Set leaves the earlier text
  // usable.
  pango_ = std::move(pango);
  width_ = width;
  height_ = height;
  return TextResult::kOk;
}

int TextBlock::unknown_glyphs() const {
  return pango_ ? pango_layout_get_unknown_glyphs_count(pango_->layout.get()) : 0;
}

// Lists each missing character once, in the order the runs are walked.
std::u32string TextBlock::MissingCharacters() const {
  std::u32string missing;
  if (!pango_ || unknown_glyphs() == 0) return missing;
  // Pango stands a box glyph for a character no font has: the character
  // with PANGO_GLYPH_UNKNOWN_FLAG set.
  PangoLayoutIter* iter = pango_layout_get_iter(pango_->layout.get());
  do {
    const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    // Pango marks the end of a line with a null run. In a do-while loop, continue goes on to the
    // condition, so the iterator still advances.
    if (run == nullptr) continue;
    for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
      const PangoGlyph glyph = run->glyphs->glyphs[i].glyph;
      if ((glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0) continue;
      const char32_t c = static_cast<char32_t>(glyph & ~PANGO_GLYPH_UNKNOWN_FLAG);
      if (missing.find(c) == std::u32string::npos) missing.push_back(c);
    }
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return missing;
}

void TextBlock::Draw(cairo_t* cr, int x, int y) const {
  if (!pango_) return;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(pango_->layout.get(), nullptr, &logical);
  cairo_save(cr);
  // The logical rectangle need not start at 0, so its origin is taken off to put its top left
  // corner at x, y.
  cairo_move_to(cr, x - logical.x, y - logical.y);
  pango_cairo_update_context(cr, pango_->context.get());
  // Makes Pango lay the text out again for the target's settings, which the line above put into
  // the context.
  pango_layout_context_changed(pango_->layout.get());
  pango_cairo_show_layout(cr, pango_->layout.get());
  cairo_restore(cr);
}

}  // namespace labelimaging
