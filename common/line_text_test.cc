// Line functions of the setting-file readers.
#include "common/line_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/option_table.h"
#include "tests/testutil.h"

namespace tzstore {
namespace {

// Runs the line functions on real files and literal strings and pins their edge cases. ReadAll
// writes the content to a temporary folder and collects what ReadLine returns until it gives
// false, so each vector element is one call's piece, not necessarily one whole line.
std::vector<std::string> ReadAll(const std::string& content) {
  testutil::TempDir dir;
  testutil::WriteFile(dir / "f", content);
  std::FILE* fp = std::fopen((dir / "f").c_str(), "r");
  std::vector<std::string> lines;
  char buf[kLineSize];
  while (ReadLine(buf, sizeof buf, fp)) lines.emplace_back(buf);
  std::fclose(fp);
  return lines;
}

TEST(ReadLineTest, CutsAtNewlineKeepsCarriageReturnSplitsLongLines) {
  EXPECT_EQ(ReadAll(""), std::vector<std::string>{});
  EXPECT_EQ(ReadAll("a\nb"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ReadAll("a\r\n\n"), (std::vector<std::string>{"a\r", ""}));

  // With a 1024-byte buffer each call takes at most 1023 characters, so 2500 splits into 1023,
  // 1023 and 454. The last piece also consumes the newline, which is why no empty line appears
  // before "end".
  const std::string long_line(2500, 'x');
  std::vector<std::string> pieces = ReadAll(long_line + "\nend\n");
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].size(), 1023u);
  EXPECT_EQ(pieces[1].size(), 1023u);
  EXPECT_EQ(pieces[2].size(), 454u);
  EXPECT_EQ(pieces[3], "end");
}

TEST(ReadLineTest, HundredThousandCharactersAndNulBytesDoNotOverrun) {
  std::string content(100000, 'y');
  content += '\0';
  content += "after\n";
  size_t total = 0;
  for (const std::string& piece : ReadAll(content)) {
    EXPECT_LE(piece.size(), 1023u);
    total += piece.size();
  }
  // All 100000 y's are counted, but "after" is not: it shares a buffer with the zero byte, and the
  // C string ends there.
  EXPECT_GE(total, 99000u);
}

TEST(StripBlanksTest, RemovesSpacesAndTabsEverywhere) {
  const std::pair<std::string, std::string> cases[] = {
      {" Copies = 3 ", "Copies=3"}, {"\tMedia=tz S12mm\t", "Media=tzS12mm"}, {"a\r", "a\r"}, {"", ""}, {" \t ", ""},
  };
  for (auto [in, out] : cases) {
    std::string buf = in;
    StripBlanks(buf.data());
    EXPECT_EQ(std::string(buf.c_str()), out);
  }
}

TEST(SplitKeyValueTest, IndexOfKeyAndValue) {
  struct Case {
    const char* line;
    int index;
    const char* value;
  };
  const Case cases[] = {
      {"Copies=3", kParamCopies, "3"},
      {"Media=tzS12mm", kParamMedia, "tzS12mm"},
      {"Media=a=b", kParamMedia, "a=b"},
      {"copies=3", -1, "3"},
      {"Unknown=1", -1, "1"},
      {"=1", -1, "1"},
      {"Copies", -2, ""},
      {"Halftone=", kParamHalftone, ""},
  };
  for (const Case& c : cases) {
    // Starts out empty because a line without "=" returns before value is written; the "Copies"
    // row relies on that.
    char value[kLineSize] = "";
    EXPECT_EQ(SplitKeyValue(c.line, value, sizeof value), c.index) << c.line;
    EXPECT_STREQ(value, c.value) << c.line;
  }
}

TEST(ParseDecimalTest, SignDigitsAndStop) {
  // The value 4294967296 is 2 to the 32nd and wraps to 0, while 70000 shows that the result is not
  // cut to 16 bits.
  const std::pair<const char*, int32_t> cases[] = {
      {"12", 12}, {"-7", -7}, {"+5", 5}, {"3.5", 3}, {"x1", 0}, {"", 0}, {"-", 0}, {"42\r", 42},
      {"2147483647", 2147483647}, {"4294967296", 0}, {"70000", 70000},
  };
  for (auto [text, value] : cases) EXPECT_EQ(ParseDecimal(text), value) << text;
}

}  // namespace
}  // namespace tzstore
