// The words for characters that no installed font has: they would print as
// boxes, so every front end refuses them with the same message unless the
// user allows it.
#pragma once

#include <string>

namespace labelimaging {

// "no glyph for \"한국\" (U+D55C U+AD6D) in the font \"DejaVu Sans\" or any
// other installed font: install one that has them (...)".
std::string MissingGlyphsText(const std::u32string& characters, const std::string& font);

}  // namespace labelimaging
