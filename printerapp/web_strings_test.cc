// The strings file PAPPL's web pages read the app's words from: read back
// pair by pair, every setting, keyword value and model tape has its words.
#include "printerapp/web_strings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "imaging/model_table.h"
#include "imaging/tapes.h"
#include "printerapp/media_names.h"
#include "printerapp/vendor_attributes.h"

namespace printerapp {
namespace {

// One quoted text of a strings file at `*at` (backslash escapes one
// character), unescaped; false when the line has none there.
bool TakeQuoted(const std::string& line, size_t* at, std::string* text) {
  if (*at >= line.size() || line[*at] != '"') return false;
  text->clear();
  for (size_t i = *at + 1; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      *text += line[++i];
    } else if (line[i] == '"') {
      *at = i + 1;
      return true;
    } else {
      *text += line[i];
    }
  }
  return false;
}

// A line `"key" = "text";`, nothing before or after.
bool ParsePair(const std::string& line, std::string* key, std::string* text) {
  size_t at = 0;
  if (!TakeQuoted(line, &at, key) || line.compare(at, 3, " = ") != 0) return false;
  at += 3;
  return TakeQuoted(line, &at, text) && line.substr(at) == ";";
}

// The pairs of a strings file, each `"key" = "text";` on its own line; any
// other line fails the test.
std::map<std::string, std::string> ReadPairs(const std::string& strings) {
  std::map<std::string, std::string> pairs;
  size_t start = 0;
  while (start < strings.size()) {
    const size_t end = strings.find('\n', start);
    const std::string line = strings.substr(start, end - start);
    start = end == std::string::npos ? strings.size() : end + 1;
    std::string key, text;
    if (ParsePair(line, &key, &text)) {
      EXPECT_TRUE(pairs.emplace(key, text).second) << "key twice: " << key;
    } else {
      ADD_FAILURE() << "not a pair: " << line;
    }
  }
  return pairs;
}

TEST(WebStrings, NamedSettingsValuesAndTapes) {
  const std::map<std::string, std::string> pairs = ReadPairs(WebStrings());
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"halftone-method", "Halftone method"},
      {"halftone-method.error-diffusion", "Error diffusion"},
      {"halftone-method.ordered-dither", "Ordered dither"},
      {"label-brightness", "Brightness (-50 to 50, higher is lighter)"},
      {"label-contrast", "Contrast (-50 to 50)"},
      {"label-margin", "Margin (mm, 0 to 254)"},
      {"mirror-image", "Mirror image"},
      {"trim-tape", "Trim tape"},
      {"media-type.labels-continuous", "Continuous labels"},
      {"media-type.heat-shrink-tube", "Heat-shrink tube"},
  };
  for (const auto& c : cases) {
    const auto found = pairs.find(c.key);
    ASSERT_NE(found, pairs.end()) << c.key;
    EXPECT_EQ(found->second, c.text) << c.key;
  }
}

// Every row of the vendor table and each of its keywords, from the table.
TEST(WebStrings, EveryVendorAttributeAndKeyword) {
  const std::map<std::string, std::string> pairs = ReadPairs(WebStrings());
  for (const VendorAttribute& attribute : VendorAttributes()) {
    const auto found = pairs.find(std::string(attribute.keyword));
    ASSERT_NE(found, pairs.end()) << attribute.keyword;
    EXPECT_EQ(found->second, VendorLabel(attribute));
    for (std::string_view keyword : attribute.keywords) {
      const std::string key = std::string(attribute.keyword) + "." + std::string(keyword);
      ASSERT_TRUE(pairs.contains(key)) << key;
      EXPECT_EQ(pairs.at(key).find('-'), std::string::npos) << pairs.at(key);
    }
  }
}

// Each model's sizes are named by the tape's width and kind, or the
// label's size.
TEST(WebStrings, EveryModelsTapesByWidthAndKind) {
  const std::map<std::string, std::string> pairs = ReadPairs(WebStrings());
  size_t sizes = 0;
  for (const labelimaging::ModelSpec& model : labelimaging::TapeModels()) {
    for (const MediaSize& size : ModelMedia(model)) {
      SCOPED_TRACE(size.pwg_name);
      const auto found = pairs.find("media." + size.pwg_name);
      ASSERT_NE(found, pairs.end());
      const labelimaging::MediaSpec* media = labelimaging::FindMediaSpec(size.item);
      ASSERT_NE(media, nullptr);
      // A tape or tube by its width and kind; a label of a fixed size by
      // its width and length.
      const bool roll = labelimaging::FindTape(media->name) != nullptr;
      char width[64];
      std::snprintf(width, sizeof width, roll ? "%g mm " : "%g × ", media->width_mm);
      EXPECT_TRUE(found->second.starts_with(width)) << found->second;
      EXPECT_TRUE(found->second.ends_with(!roll ? "mm label" : size.tube ? "heat-shrink tube" : "tape"))
          << found->second;
      ++sizes;
    }
  }
  EXPECT_GT(sizes, 0u);
}

TEST(WebStrings, KeywordsInWords) {
  const struct {
    const char* keyword;
    const char* words;
  } cases[] = {{"error-diffusion", "Error diffusion"}, {"threshold", "Threshold"}, {"a-b-c", "A b c"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(KeywordWords(c.keyword), c.words) << c.keyword;
}

}  // namespace
}  // namespace printerapp
