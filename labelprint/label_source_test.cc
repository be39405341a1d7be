// Tests of the labels' text read from a --from file.
#include "labelprint/label_source.h"

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace labelprint {
namespace {

TEST(LabelSourceTest, BackslashNBreaksALine) {
  struct Case {
    std::string line;
    LabelLines lines;
  } cases[] = {
      {"one", {"one"}},
      {"one\\ntwo", {"one", "two"}},
      {"a\\n\\nb", {"a", "", "b"}},
      {"path C:\\new", {"path C:", "ew"}},
      {"no break \\t here", {"no break \\t here"}},
  };
  // The path case fixes the rule that a backslash and an n break a line wherever they stand,
  // inside a word too; a backslash before another letter stays as it is.
  for (const Case& c : cases) EXPECT_EQ(SplitLabelLine(c.line), c.lines) << c.line;
}

TEST(LabelSourceTest, ALabelALineBlankLinesLeftOut) {
  testutil::TempDir dir;
  // CR LF, an empty line, a line of blanks and a last line without its end, all in one file.
  testutil::WriteFile(dir / "l.txt", "first\r\n\n  \nsecond\\nline\nlast without end");
  std::vector<LabelLines> labels;
  ASSERT_TRUE(ReadLabelFile(dir / "l.txt", &labels));
  const std::vector<LabelLines> expected = {{"first"}, {"second", "line"}, {"last without end"}};
  EXPECT_EQ(labels, expected);
  EXPECT_FALSE(ReadLabelFile(dir / "missing.txt", &labels));
}

}  // namespace
}  // namespace labelprint
