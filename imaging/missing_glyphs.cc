// The missing characters named both ways: as text, which a user can match
// against the input, and as code points, for the invisible ones.
#include "imaging/missing_glyphs.h"

#include <cstdio>

namespace labelimaging {
namespace {

// At most this many characters are named; the rest are counted.
constexpr size_t kNamed = 12;

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xc0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xe0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out->push_back(static_cast<char>(0xf0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
}

}  // namespace

std::string MissingGlyphsText(const std::u32string& characters, const std::string& font) {
  std::string text, points;
  for (size_t i = 0; i < characters.size() && i < kNamed; ++i) {
    AppendUtf8(characters[i], &text);
    char point[16];
    std::snprintf(point, sizeof point, "%sU+%04X", i == 0 ? "" : " ", static_cast<unsigned>(characters[i]));
    points += point;
  }
  if (characters.size() > kNamed) points += " and " + std::to_string(characters.size() - kNamed) + " more";
  return "no glyph for \"" + text + "\" (" + points + ") in the font \"" + font +
         "\" or any other installed font: install a font that has them (Debian: fonts-noto-core, fonts-noto-cjk)";
}

}  // namespace labelimaging
