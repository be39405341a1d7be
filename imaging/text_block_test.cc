// Tests of the text blocks: every script the fonts cover is set with real
// glyphs, the automatic size fills the height, a fixed size is kept.
#include "imaging/text_block.h"

#include <gtest/gtest.h>

namespace labelimaging {
namespace {

TEST(TextBlockTest, EveryScriptHasItsGlyphs) {
  struct Case {
    const char* script;
    std::string text;
  } cases[] = {
      {"Latin", "Größe café"},
      {"Chinese and Japanese", "日本語 中文 ひらがな"},
      {"Arabic", "العربية"},
      {"Greek and Cyrillic", "Ελληνικά Русский"},
  };
  for (const Case& c : cases) {
    TextBlock block;
    std::string detail;
    ASSERT_EQ(block.Set({c.text}, "DejaVu Sans", 0, TextAlign::kLeft, 70, &detail), TextResult::kOk) << detail;
    EXPECT_EQ(block.unknown_glyphs(), 0) << c.script;
    EXPECT_GT(block.width(), 0) << c.script;
  }
  // A character no font has: counted, so the check above can tell.
  TextBlock block;
  std::string detail;
  ASSERT_EQ(block.Set({"\U000E0100x\U0010FFFD"}, "DejaVu Sans", 0, TextAlign::kLeft, 70, &detail), TextResult::kOk);
  EXPECT_GT(block.unknown_glyphs(), 0);
}

TEST(TextBlockTest, SizesFillTheHeightOrStayAsGiven) {
  struct Case {
    std::vector<std::string> lines;
    double size_pt;
    int height_dots;
  } cases[] = {
      {{"Fill"}, 0, 32},
      {{"Fill", "two lines"}, 0, 70},
      {{"Fill"}, 0, 128},
      {{"Ten points"}, 10, 128},
  };
  for (const Case& c : cases) {
    TextBlock block;
    std::string detail;
    ASSERT_EQ(block.Set(c.lines, "DejaVu Sans", c.size_pt, TextAlign::kLeft, c.height_dots, &detail), TextResult::kOk);
    EXPECT_LE(block.height(), c.height_dots);
    if (c.size_pt == 0) {
      EXPECT_GE(block.height(), c.height_dots * 9 / 10) << c.lines[0];
    } else {
      // DejaVu Sans's line is about 1.16 em: 10 pt at 180 dpi is 25 dots.
      EXPECT_NEAR(block.height(), 10 * 2.5 * 1.16, 3);
    }
  }
}

}  // namespace
}  // namespace labelimaging
