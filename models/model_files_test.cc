// Properties of every tape model's generated data files: they load with the
// settings store, the rc file is exactly what the rc writer writes, the rc
// defaults are allowed by the function file, every paper information line
// has the media's printable width, and the PPD offers exactly the enabled
// media and settings.
#include "models/model_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/tzfiletool.h"
#include "filter/job_settings.h"
#include "tests/testutil.h"
#include "tests/text_lines.h"

namespace models {
using labelimaging::FindMediaSpec;
using labelimaging::FindModel;
using labelimaging::MediaSpec;
using labelimaging::ModelSpec;
using labelimaging::NumericRange;
using labelimaging::TapeModels;
using labelimaging::kBrightnessRange;
using labelimaging::kContrastRange;
using labelimaging::kCopiesRange;
using labelimaging::kDefaultMedia;
using labelimaging::kMarginRange;

namespace {

using testutil::TempDir;

using testutil::Lines;

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}

// A paper information or imaging area line: key before ":\t", the rest split
// at tabs.
struct KeyedLine {
  std::string key;
  std::vector<std::string> values;
};

std::vector<KeyedLine> KeyedLines(const std::string& text) {
  std::vector<KeyedLine> result;
  for (const std::string& line : Lines(text)) {
    size_t colon = line.find(":\t");
    EXPECT_NE(colon, std::string::npos) << line;
    if (colon == std::string::npos) continue;
    result.push_back({line.substr(0, colon), Split(line.substr(colon + 2), '\t')});
  }
  return result;
}

class ModelFilesTest : public ::testing::TestWithParam<ModelSpec> {};

// The built-in media rows of the filter: printable dots by media name.
const std::map<std::string, int> kRowDots = {
    {"tzS3.5mm", 24}, {"tzS6mm", 32},   {"tzS9mm", 50},    {"tzS12mm", 70},   {"tzS18mm", 112}, {"tzS24mm", 128},
    {"tzHS6mm", 28},  {"tzHS9mm", 48},  {"tzHS12mm", 66},  {"tzHS18mm", 106}, {"tzHS24mm", 128},
};

TEST(ModelTableTest, HoldsEveryTapeModelCodeOnce) {
  const std::vector<std::string> expected = {"lw4100dx", "lwv300", "lwv350", "lwv150a",
                                             "lwv110ax", "lwv100", "lwe500", "lw12s"};
  std::vector<std::string> codes;
  for (const ModelSpec& model : TapeModels()) codes.emplace_back(model.code);
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(FindModel("kd220"), nullptr);
  EXPECT_EQ(FindModel("lw4100dx"), &TapeModels()[0]);
}

// The filter clamps the tone settings and caps the margin; a range that
// reached past either would offer settings that print alike. Each end of a
// range goes through the filter's own settings loader and arrives as set,
// and the margin's top is the last millimetre before the cap.
TEST(ModelTableTest, RangesStayInsideWhatTheFilterUsesUnclamped) {
  TempDir dir;
  testutil::WriteFile(dir / "pi", "tzS12mm:\t70\t353\n");
  const auto load = [&dir](const std::string& setting) {
    testutil::WriteFile(dir / "rc", "[lw]\nMedia=tzS12mm\n" + setting + "\n");
    labelfilter::JobArgs args;
    args.rc_path = dir / "rc";
    args.paperinf_path = dir / "pi";
    labelfilter::JobSettings settings;
    tzstore::RcInfo rc{};
    EXPECT_EQ(labelfilter::LoadJobSettings(args, &settings, &rc), tzstore::StoreError::kNone) << setting;
    return settings;
  };
  const auto set = [](const NumericRange& range, int value) {
    return std::string(range.name) + "=" + std::to_string(value);
  };
  for (const int value : {kBrightnessRange.min, kBrightnessRange.max}) {
    EXPECT_EQ(load(set(kBrightnessRange, value)).brightness, value) << value;
  }
  for (const int value : {kContrastRange.min, kContrastRange.max}) {
    EXPECT_EQ(load(set(kContrastRange, value)).contrast, value) << value;
  }
  const int top = load(set(kMarginRange, kMarginRange.max)).sheet.margin_dots;
  EXPECT_GT(top, load(set(kMarginRange, kMarginRange.max - 1)).sheet.margin_dots);
  EXPECT_EQ(top, load(set(kMarginRange, kMarginRange.max + 1)).sheet.margin_dots);
}

TEST_P(ModelFilesTest, FunctionFileLoadsWithTheEnabledItemsAndRanges) {
  const ModelSpec& model = GetParam();
  TempDir dir;
  const std::string path = dir / FuncFileName(model);
  testutil::WriteFile(path, FuncFileText(model));

  tzstore::RcInfo info;
  tzstore::InitRcInfo(&info);
  tzstore::CustomTapeList tapes;
  ASSERT_EQ(tzstore::LoadFuncFile(path.c_str(), &info, &tapes), tzstore::StoreError::kNone);
  EXPECT_TRUE(tapes.tapes.empty());

  for (int i = 0; i < tzstore::kParamCount; ++i) {
    const tzstore::Param& p = info.param_list[i];
    SCOPED_TRACE(p.name);
    if (const NumericRange* range = RangeOf(i)) {
      EXPECT_EQ(p.min, range->min);
      EXPECT_EQ(p.max, range->max);
      continue;
    }
    std::vector<std::string> enabled;
    for (int k = 0; k < p.item_count; ++k) {
      if (p.enabled[k]) enabled.emplace_back(p.items[k]);
    }
    // Every listed name is an item of the table, in table order, and the
    // model allows at least one item of every selection.
    EXPECT_EQ(enabled, Strings(EnabledItems(model, i)));
    EXPECT_FALSE(enabled.empty());
  }
  // The label format tools enter a format after every line that names the
  // section: only the section's header may.
  const std::vector<std::string> lines = Lines(FuncFileText(model));
  EXPECT_EQ(lines.back(), "[CustomTape]");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("[CustomTape]") != std::string::npos; }),
            1);
}

TEST_P(ModelFilesTest, RcFileIsWhatTheRcWriterWritesAndTheFunctionFileAllows) {
  const ModelSpec& model = GetParam();
  TempDir dir;
  const std::string func = dir / FuncFileName(model);
  const std::string rc = dir / RcFileName(model);
  const std::string rewritten = dir / "rewritten";
  testutil::WriteFile(func, FuncFileText(model));
  testutil::WriteFile(rc, RcFileText(model));

  tzstore::RcInfo info;
  tzstore::InitRcInfo(&info);
  tzstore::CustomTapeList tapes;
  ASSERT_EQ(tzstore::LoadFuncFile(func.c_str(), &info, &tapes), tzstore::StoreError::kNone);
  ASSERT_EQ(tzstore::LoadRcFile(rc.c_str(), &info), tzstore::StoreError::kNone);
  EXPECT_EQ(std::string(info.printer_name), model.code);
  ASSERT_EQ(tzstore::SaveRcFile(rewritten.c_str(), &info, nullptr), tzstore::StoreError::kNone);
  EXPECT_BYTES_EQ(RcFileText(model), testutil::ReadFile(rewritten));

  tzstore::RcInfo defaults;
  tzstore::InitRcInfo(&defaults);
  for (int i = 0; i < tzstore::kParamCount; ++i) {
    const tzstore::Param& p = info.param_list[i];
    SCOPED_TRACE(p.name);
    if (RangeOf(i) != nullptr) {
      EXPECT_EQ(p.value, defaults.param_list[i].value);
      EXPECT_GE(p.value, p.min);
      EXPECT_LE(p.value, p.max);
      continue;
    }
    ASSERT_GE(p.index, 0);
    EXPECT_TRUE(p.enabled[p.index]);
    if (i == tzstore::kParamMedia) {
      EXPECT_EQ(std::string(p.items[p.index]), kDefaultMedia);
    } else {
      EXPECT_EQ(p.index, defaults.param_list[i].index);
    }
  }
}

TEST_P(ModelFilesTest, PaperInfoHasALinePerEnabledMediaWithItsPrintableWidth) {
  const ModelSpec& model = GetParam();
  std::vector<std::string> keys;
  for (const KeyedLine& line : KeyedLines(PaperInfText(model))) {
    SCOPED_TRACE(line.key);
    keys.push_back(line.key);
    ASSERT_EQ(line.values.size(), 2u);
    const int width = std::stoi(line.values[0]);
    const int height = std::stoi(line.values[1]);
    EXPECT_EQ(std::to_string(width), line.values[0]);
    EXPECT_EQ(std::to_string(height), line.values[1]);
    auto row = kRowDots.find(line.key);
    if (row != kRowDots.end()) {
      EXPECT_EQ(width, row->second);
    } else {
      // No row of its own: the filter picks the first row at least this
      // wide, which must exist (at most 128 dots).
      EXPECT_GT(width, 0);
      EXPECT_LE(width, 128);
    }
    // A label of a few centimetres: one band or two, never empty.
    EXPECT_GE(height, 150);
    EXPECT_LE(height, 1024);
  }
  EXPECT_EQ(keys, Strings(EnabledItems(model, tzstore::kParamMedia)));
}

TEST_P(ModelFilesTest, ImagingAreaMatchesThePaperInfo) {
  const ModelSpec& model = GetParam();
  const std::vector<KeyedLine> paper = KeyedLines(PaperInfText(model));
  const std::vector<KeyedLine> area = KeyedLines(ImagingAreaText(model));
  ASSERT_EQ(area.size(), paper.size());
  for (size_t i = 0; i < area.size(); ++i) {
    SCOPED_TRACE(area[i].key);
    EXPECT_EQ(area[i].key, paper[i].key);
    ASSERT_EQ(area[i].values.size(), 4u);
    EXPECT_EQ(area[i].values[0], "0.00");
    EXPECT_EQ(area[i].values[1], "0.00");
    char width[32];
    std::snprintf(width, sizeof width, "%.2f", 72.0 * std::stoi(paper[i].values[0]) / 180.0);
    EXPECT_EQ(area[i].values[2], width);
    // The length in points and in lines describe the same label.
    EXPECT_NEAR(std::stod(area[i].values[3]) / 72.0 * 180.0, std::stoi(paper[i].values[1]), 1.0);
  }
}

// The lines of a PPD that start with "*<keyword> ", by option choice.
std::map<std::string, std::string> PpdEntries(const std::string& ppd, const std::string& keyword) {
  std::map<std::string, std::string> entries;
  const std::string prefix = "*" + keyword + " ";
  for (const std::string& line : Lines(ppd)) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string rest = line.substr(prefix.size());
    size_t end = rest.find_first_of("/:");
    size_t quote = rest.find('"');
    entries[rest.substr(0, end)] = quote == std::string::npos ? "" : rest.substr(quote);
  }
  return entries;
}

std::vector<std::string> Keys(const std::map<std::string, std::string>& entries) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : entries) keys.push_back(key);
  return keys;
}

std::string PpdValue(const std::string& ppd, const std::string& keyword) {
  const std::string prefix = "*" + keyword + ": ";
  for (const std::string& line : Lines(ppd)) {
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return "(missing)";
}

int CountLines(const std::string& text, const std::string& line) {
  int count = 0;
  for (const std::string& l : Lines(text)) count += l == line ? 1 : 0;
  return count;
}

TEST_P(ModelFilesTest, PpdOffersEveryEnabledMediaAsPageSize) {
  const ModelSpec& model = GetParam();
  const std::string ppd = PpdText(model);
  std::vector<std::string> media = Strings(EnabledItems(model, tzstore::kParamMedia));
  std::sort(media.begin(), media.end());

  for (const char* keyword : {"PageSize", "PageRegion", "ImageableArea", "PaperDimension"}) {
    SCOPED_TRACE(keyword);
    EXPECT_EQ(Keys(PpdEntries(ppd, keyword)), media);
    EXPECT_EQ(PpdValue(ppd, std::string("Default") + keyword), kDefaultMedia);
  }
  // The CUPS label format tool inserts custom formats before these lines.
  EXPECT_EQ(CountLines(ppd, "*CloseUI: *PageSize"), 1);
  EXPECT_EQ(CountLines(ppd, "*CloseUI: *PageRegion"), 1);
  EXPECT_EQ(PpdValue(ppd, "LabelModelCode"), "\"" + std::string(model.code) + "\"");

  // The paper is the tape's real width by the label length; the imageable
  // area exactly the printable dots and lines of the paper information,
  // centred on it.
  const std::map<std::string, std::string> area = PpdEntries(ppd, "ImageableArea");
  const std::map<std::string, std::string> paper = PpdEntries(ppd, "PaperDimension");
  for (const KeyedLine& line : KeyedLines(PaperInfText(model))) {
    const MediaSpec* media = FindMediaSpec(line.key);
    ASSERT_NE(media, nullptr) << line.key;
    const double width = media->width_mm / 25.4 * 72, length = media->length_mm / 25.4 * 72;
    char expected[96];
    std::snprintf(expected, sizeof expected, "\"%.2f %.2f\"", width, length);
    EXPECT_EQ(paper.at(line.key), expected) << line.key;
    double l = 0, b = 0, r = 0, t = 0;
    ASSERT_EQ(std::sscanf(area.at(line.key).c_str(), "\"%lf %lf %lf %lf\"", &l, &b, &r, &t), 4) << line.key;
    EXPECT_NEAR(r - l, std::stoi(line.values[0]) * 72.0 / 180, 0.011) << line.key;
    EXPECT_NEAR(t - b, std::stoi(line.values[1]) * 72.0 / 180, 0.011) << line.key;
    EXPECT_NEAR(l, width - r, 0.011) << line.key;
    EXPECT_NEAR(b, length - t, 0.011) << line.key;
  }
  EXPECT_NE(ppd.find("*CustomPageSize True:"), std::string::npos);
}

TEST_P(ModelFilesTest, PpdOptionsAreTheSettingsWithTheirRcDefaults) {
  const ModelSpec& model = GetParam();
  const std::string ppd = PpdText(model);
  tzstore::RcInfo info;
  tzstore::InitRcInfo(&info);
  TempDir dir;
  testutil::WriteFile(dir / "rc", RcFileText(model));
  ASSERT_EQ(tzstore::LoadRcFile((dir / "rc").c_str(), &info), tzstore::StoreError::kNone);

  for (int i = 0; i < tzstore::kParamCount; ++i) {
    const tzstore::Param& p = info.param_list[i];
    const std::string name = p.name;
    if (i == tzstore::kParamMedia || i == tzstore::kParamCopies) continue;  // PageSize; CUPS's own copies
    SCOPED_TRACE(name);
    EXPECT_EQ(CountLines(ppd, "*CloseUI: *" + name), 1);
    const std::vector<std::string> choices = Keys(PpdEntries(ppd, name));
    const std::string unit = i == tzstore::kParamResolution ? "dpi" : "";
    if (const NumericRange* range = RangeOf(i)) {
      EXPECT_GE(choices.size(), 5u);
      for (const std::string& choice : choices) {
        EXPECT_GE(std::stoi(choice), range->min);
        EXPECT_LE(std::stoi(choice), range->max);
      }
      EXPECT_EQ(PpdValue(ppd, "Default" + name), std::to_string(p.value));
      continue;
    }
    std::vector<std::string> expected;
    for (std::string_view item : EnabledItems(model, i)) expected.push_back(std::string(item) + unit);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(choices, expected);
    EXPECT_EQ(PpdValue(ppd, "Default" + name), std::string(p.items[p.index]) + unit);
  }
}

// The queue's limits are options of the queue, in words, with the
// defaults the printer application has too.
TEST_P(ModelFilesTest, PpdNamesTheQueuesLimits) {
  const std::string ppd = PpdText(GetParam());
  EXPECT_EQ(CountLines(ppd, "*OpenUI *LabelLimit/Most labels a job may print: PickOne"), 1);
  EXPECT_EQ(PpdValue(ppd, "DefaultLabelLimit"), "10000");
  EXPECT_EQ(Keys(PpdEntries(ppd, "LabelLimit")),
            (std::vector<std::string>{"100", "1000", "10000", "100000", "1000000"}));
  EXPECT_EQ(CountLines(ppd, "*LabelLimit 10000/10000 labels: \"\""), 1);
  EXPECT_EQ(CountLines(ppd, "*OpenUI *PageTimeLimit/Longest time a page may take to draw: PickOne"), 1);
  EXPECT_EQ(PpdValue(ppd, "DefaultPageTimeLimit"), "60");
  EXPECT_EQ(CountLines(ppd, "*PageTimeLimit 60/60 s: \"\""), 1);
}

INSTANTIATE_TEST_SUITE_P(AllTapeModels, ModelFilesTest, ::testing::ValuesIn(TapeModels().begin(), TapeModels().end()),
                         [](const ::testing::TestParamInfo<ModelSpec>& info) { return std::string(info.param.code); });

TEST(FillTemplateTest, FillsTheModelAndItsPaths) {
  const ModelSpec& model = *FindModel("lw12s");
  const InstallPaths paths{"/opt/v", "/opt/v/bin/labelfilter"};
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"if=@LPD_DIR@/labelif_@MODEL@", "if=/opt/v/lw12s/bin/lpd/labelif_lw12s"},
      {"@INF_DIR@/tz@MODEL@rc", "/opt/v/lw12s/bin/inf/tzlw12src"},
      {"run @LABELFILTER@ for @DISPLAY@", "run /opt/v/bin/labelfilter for LW-12S"},
      {"place=@LABELPLACE@", "place=/opt/v/bin/labelplace"},
      {"mail@host @OTHER@ @", "mail@host @OTHER@ @"},
      {"@@MODEL@@", "@lw12s@"},
  };
  for (const Case& c : cases) EXPECT_EQ(FillTemplate(c.input, model, paths), c.expected) << c.input;
}

}  // namespace
}  // namespace models
