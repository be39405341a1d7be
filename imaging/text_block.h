// The text of a label: its lines set by Pango with the fonts fontconfig
// knows, in any script Pango shapes, measured and then drawn in black on a
// cairo surface of dots at 180 dpi. Drawn without antialiasing: the dots
// are the font's own at that size, not the halftoner's guess.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/label_design.h"

namespace labelimaging {

enum class TextResult { kOk, kUnknownFont, kTooTall, kNoMemory };

class TextBlock {
 public:
  TextBlock();
  ~TextBlock();
  TextBlock(const TextBlock&) = delete;
  TextBlock& operator=(const TextBlock&) = delete;

  // Sets the lines in the font, at `size_pt` points, or (0) at the size
  // that fills `height_dots`. kTooTall when a fixed size does not fit
  // that height; `detail` says what went wrong.
  TextResult Set(const std::vector<std::string>& lines, const std::string& font, double size_pt, TextAlign align,
                 int height_dots, std::string* detail);

  int width() const { return width_; }   // dots along the tape
  int height() const { return height_; } // dots across it
  // Characters no installed font has a glyph for (drawn as boxes).
  int unknown_glyphs() const;
  // Those characters, each once, in the order of the text.
  std::u32string MissingCharacters() const;

  // Draws the block with its top left corner at (x, y), in the context's
  // source (black, or white on an inverted label).
  void Draw(cairo_t* cr, int x, int y) const;

 private:
  struct Pango;
  std::unique_ptr<Pango> pango_;
  int width_ = 0;
  int height_ = 0;
};

// True when fontconfig has a font of the family that names (Pango's
// "FAMILY STYLE" form); `family` gets the family's name.
bool FontFamilyKnown(const std::string& font, std::string* family);

}  // namespace labelimaging
