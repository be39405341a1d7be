// The function file reader: enabled items, ranges, custom tapes.
#include "common/func_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/report.h"
#include "tests/testutil.h"

namespace tzstore {
namespace {

// Each table case becomes a small function file that is written to a temporary folder, loaded into
// a freshly initialised record and returned together with the result code. The tests then compare
// the enable flags, ranges or custom tapes with the expected values. As each load starts from a
// new record and an empty tape list, cases cannot influence one another; entries add up only
// within one file.
struct Loaded {
  StoreError result;
  RcInfo info;
  CustomTapeList tapes;
};

Loaded Load(const std::string& content) {
  testutil::TempDir dir;
  testutil::WriteFile(dir / "func", content);
  Loaded l;
  InitRcInfo(&l.info);
  l.result = LoadFuncFile((dir / "func").c_str(), &l.info, &l.tapes);
  return l;
}

// Copies the flags as integers, in item order, so that a whole selection can be compared with one
// list of zeros and ones.
std::vector<int> Enabled(const Loaded& l, int index) {
  const Param& p = l.info.param_list[index];
  return std::vector<int>(p.enabled, p.enabled + p.item_count);
}

TEST(LoadFuncFileTest, SelectionEntriesEnableItemsInTheirSectionOnly) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<int> halftone;
  };
  // The flags stand for ErrorDiffusion, Binary and Dither in that order. Without a closing
  // bracket, Binary still ends at its comma and is enabled, while Dither has no end and is
  // dropped, giving 0, 1, 0. Names match by exact case, so "binary" enables nothing.
  const Case cases[] = {
      {"listed", "[SelectionItem]\nHalftone={Binary,Dither}\n", {0, 1, 1}},
      {"other section", "[Other]\nHalftone={Binary,Dither}\n", {0, 0, 0}},
      {"no closing bracket", "[SelectionItem]\nHalftone={Binary,Dither\n", {0, 1, 0}},
      {"blanks in header", "[ Selection Item ]\nHalftone = { Binary , Dither }\n", {0, 1, 1}},
      {"entries add up", "[SelectionItem]\nHalftone={Binary}\nHalftone={ErrorDiffusion}\n", {1, 1, 0}},
      {"no opening bracket", "[SelectionItem]\nHalftone=Binary,Dither}\n", {0, 0, 0}},
      {"unknown names", "[SelectionItem]\nHalftone={binary,Foo,Dither}\n", {0, 0, 1}},
      {"section left", "[SelectionItem]\n[CustomTape]\nHalftone={Binary}\n", {0, 0, 0}},
      {"comment", "[SelectionItem]\n#Halftone={Binary}\n", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Loaded l = Load(c.content);
    EXPECT_EQ(l.result, StoreError::kNone) << c.name;
    EXPECT_EQ(Enabled(l, kParamHalftone), c.halftone) << c.name;
  }
}

TEST(LoadFuncFileTest, RangeEntries) {
  struct Case {
    const char* line;
    int min, max;
  };
  // Malformed values keep the initial 0 and 0. The bounds are swapped before they are narrowed to
  // 16 bits: "70000~1" becomes 1 and 70000, and 70000 - 65536 = 4464 is stored as the maximum.
  // Text that is not a number counts as 0, as in "x~7".
  const Case cases[] = {
      {"Copies={\"1~99\"}", 1, 99},
      {"Copies={\"99~1\"}", 1, 99},
      {"Copies={\"-50~50\"}trailing", -50, 50},
      {"Copies={1~99}", 0, 0},
      {"Copies={\"1-99\"}", 0, 0},
      {"Copies={\"1~99", 0, 0},
      {"Copies=\"1~99\"", 0, 0},
      {"Copies={\"x~7\"}", 0, 7},
      {"Copies={\"70000~1\"}", 1, 4464},  // low 16 bits of 70000
  };
  for (const Case& c : cases) {
    Loaded l = Load(std::string("[SelectionItem]\n") + c.line + "\n");
    EXPECT_EQ(l.info.param_list[kParamCopies].min, c.min) << c.line;
    EXPECT_EQ(l.info.param_list[kParamCopies].max, c.max) << c.line;
  }
  // A later range replaces the earlier one, unlike item lists, whose flags accumulate.
  Loaded later = Load("[SelectionItem]\nMargin={\"1~9\"}\nMargin={\"2~3\"}\n");
  EXPECT_EQ(later.info.param_list[kParamMargin].min, 2);
  EXPECT_EQ(later.info.param_list[kParamMargin].max, 3);
}

std::vector<std::pair<std::string, std::string>> Tapes(const Loaded& l) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const CustomTape& t : l.tapes.tapes) out.emplace_back(t.name, t.id);
  return out;
}

TEST(LoadFuncFileTest, CustomTapeLines) {
  // The two hex digits at offsets 13 and 14 hold the name length: "04" here, and "0A", which is
  // 10, in the next ID.
  const std::string id1 = "TzL_tzS12mm__040A032A5F3C";  // name length 4
  const std::string id2 = "TzL_tzS9mm___0A07010B0001";  // name length 10
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::pair<std::string, std::string>> tapes;
  };
  // The length field decides how much of the name is taken. "20" is 32, the longest allowed, so 32
  // of the 40 letters are kept; "21" is 33 and the line is refused. "08" with only three
  // characters left gives "Abc". A tape that repeats either a listed name or a listed ID is
  // dropped, so the first one stays.
  const Case cases[] = {
      {"in its section", "[CustomTape]\n" + id1 + "/Test\n", {{"Test", id1}}},
      {"in a comment, blanks kept", "# " + id2 + "/My label x\n", {{"My label x", id2}}},
      {"in the selection section", "[SelectionItem]\n" + id1 + "/Test\n", {{"Test", id1}}},
      {"same name twice", id1 + "/Test\nTzL_tzS12mm__040A032A5F3D/Test\n", {{"Test", id1}}},
      {"same ID twice", id1 + "/Test\n" + id1 + "/Abcd\n", {{"Test", id1}}},
      {"fifteen-character ID", "TzL040A032A5F3C/Test\n", {}},
      {"length digits not hex", "TzL_tzS12mm__0G0A032A5F3C/Test\n", {}},
      {"line ends early", "TzL_tzS12mm__080A032A5F3C/Abc\n", {{"Abc", "TzL_tzS12mm__080A032A5F3C"}}},
      {"name over 32", "TzL_tzS12mm__210A032A5F3C/" + std::string(33, 'n') + "\n", {}},
      {"name of 32", "TzL_tzS12mm__200A032A5F3C/" + std::string(40, 'n') + "\n",
       {{std::string(32, 'n'), "TzL_tzS12mm__200A032A5F3C"}}},
      {"short line", "TzL_tzS12mm__04\n", {}},
  };
  for (const Case& c : cases) {
    Loaded l = Load(c.content);
    EXPECT_EQ(l.result, StoreError::kNone) << c.name;
    EXPECT_EQ(Tapes(l), c.tapes) << c.name;
  }
}

TEST(LoadFuncFileTest, MissingFileIsReported) {
  RcInfo info;
  InitRcInfo(&info);
  CustomTapeList tapes;
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadFuncFile("/nonexistent/tzfunc", &info, &tapes), StoreError::kCannotOpenFile);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: /nonexistent/tzfunc :cannot open file !!\n");
}

TEST(LoadFuncFileTest, HostileBytesDoNotCrash) {
  std::string content = "[SelectionItem]\n";
  content += std::string(100000, '{') + "\n";
  // Each pair of neighbouring commas encloses an empty name, which has length 0 and matches none
  // of the items.
  content += "Halftone={" + std::string(5000, ',') + "}\n";
  // The explicit length of 12 keeps the embedded null; a plain C string would end there, after
  // nine characters.
  content += std::string("Copies={\"\0~\"\n", 12);
  content += "\xff\xfe TzL\n" + std::string(3000, 'T') + "TzL" + std::string(30, '/') + "\n";
  Loaded l = Load(content);
  EXPECT_EQ(l.result, StoreError::kNone);
  EXPECT_EQ(Enabled(l, kParamHalftone), (std::vector<int>{0, 0, 0}));
}

}  // namespace
}  // namespace tzstore
