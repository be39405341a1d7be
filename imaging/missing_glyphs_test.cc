// The words for characters no font has: each named as text and as a code
// point, a long list cut short.
#include "imaging/missing_glyphs.h"

#include <gtest/gtest.h>

namespace labelimaging {
namespace {

TEST(MissingGlyphs, NamesTheCharactersAndTheFont) {
  struct Case {
    std::u32string characters;
    std::string starts;
  } cases[] = {
      {U"\uC11C", "no glyph for \"\xec\x84\x9c\" (U+C11C) in the font \"Serif\" or any other installed font: "},
      {U"\U0001F600\u00e9", "no glyph for \"\xf0\x9f\x98\x80\xc3\xa9\" (U+1F600 U+00E9) in the font \"Serif\" "},
      {U"abcdefghijklmn", "no glyph for \"abcdefghijkl\" (U+0061 U+0062 U+0063 U+0064 U+0065 U+0066 U+0067 U+0068 "
                          "U+0069 U+006A U+006B U+006C and 2 more) in the font \"Serif\""},
  };
  for (const Case& c : cases) {
    const std::string text = MissingGlyphsText(c.characters, "Serif");
    EXPECT_EQ(text.compare(0, c.starts.size(), c.starts), 0) << text;
    EXPECT_TRUE(text.ends_with("(Debian: fonts-noto-core, fonts-noto-cjk)")) << text;
  }
}

}  // namespace
}  // namespace labelimaging
