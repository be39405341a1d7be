// The vendor attributes' table and the reading of their values.
#include "printerapp/vendor_attributes.h"

#include <charconv>

namespace printerapp {
namespace {

// Holds the constant table of vendor attributes and turns text or numbers into the int values it
// allows. Text goes through ParseVendorValue, which passes a parsed number on to ClampVendorValue,
// so both ways in end in the same range. VendorValues keeps one int for each row, starting from
// the defaults. The Vendor enum, the rows and the values share one index, so a row added or moved
// in one must change in the others too.
constexpr labelimaging::NumericRange kNoRange{"", 0, 0};


// The rows in the order of enum class Vendor.
constexpr VendorAttribute kTable[] = {
    {"halftone-method", VendorType::kKeyword, kHalftoneKeywords, kNoRange, 0, "Halftone method", "", ""},
    {"label-brightness", VendorType::kInteger, {}, labelimaging::kBrightnessRange, 0, "Brightness", "",
     "higher is lighter"},
    {"label-contrast", VendorType::kInteger, {}, labelimaging::kContrastRange, 0, "Contrast", "", ""},
    {"label-margin", VendorType::kInteger, {}, labelimaging::kMarginRange, 0, "Margin", "mm", ""},
    {"mirror-image", VendorType::kBoolean, {}, kNoRange, 0, "Mirror image", "", ""},
    {"trim-tape", VendorType::kBoolean, {}, kNoRange, 0, "Trim tape", "", ""},
    {"label-limit", VendorType::kInteger, {}, labelimaging::kLabelLimitRange, labelimaging::kDefaultLabelLimit,
     "Most labels a job may print", "labels", "a job past it fails", true},
    {"page-time-limit", VendorType::kInteger, {}, labelimaging::kPageTimeLimitRange, labelimaging::kDefaultPageSeconds,
     "Longest time a page may take to draw", "s", "a job past it fails", true},
};
// Catches a row added without raising kVendorCount, but not two rows in the wrong order.
static_assert(std::size(kTable) == kVendorCount);

// Takes the text only when the whole of it is a number that fits an int: "12mm" stops at the "m"
// and fails, as do "" and a leading space or plus sign.
bool ParseInt(std::string_view text, int* value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

std::span<const VendorAttribute> VendorAttributes() { return kTable; }

const VendorAttribute& VendorAttributeOf(Vendor vendor) { return kTable[static_cast<size_t>(vendor)]; }

const VendorAttribute* FindVendorAttribute(std::string_view keyword) {
  for (const VendorAttribute& attribute : kTable) {
    if (attribute.keyword == keyword) return &attribute;
  }
  return nullptr;
}

int ParseVendorValue(const VendorAttribute& attribute, std::string_view text) {
  switch (attribute.type) {
    case VendorType::kKeyword:
      for (size_t i = 0; i < attribute.keywords.size(); ++i) {
        if (attribute.keywords[i] == text) return static_cast<int>(i);
      }
      return attribute.default_value;
    case VendorType::kInteger: {
      int number = 0;
      // A number too large for an int fails to parse and gives the default, while one that fits is
      // clamped: a margin of "300" becomes 254.
      return ParseInt(text, &number) ? ClampVendorValue(attribute, number) : attribute.default_value;
    }
    case VendorType::kBoolean:
      return text == "true" ? 1 : 0;
  }
  return attribute.default_value;
}

int ClampVendorValue(const VendorAttribute& attribute, int value) {
  switch (attribute.type) {
    case VendorType::kKeyword:
      // An index out of range becomes the default and not the nearest index, which would pick an
      // unrelated keyword.
      return value >= 0 && static_cast<size_t>(value) < attribute.keywords.size() ? value : attribute.default_value;
    case VendorType::kInteger:
      return Clamp(value, attribute.range.min, attribute.range.max);
    case VendorType::kBoolean:
      return value != 0 ? 1 : 0;
  }
  return attribute.default_value;
}

VendorValues::VendorValues() {
  for (size_t i = 0; i < kVendorCount; ++i) values_[i] = kTable[i].default_value;
}

// The defaults are set first by delegation, so an attribute not named keeps its own; of a name
// given twice the last value stays.
VendorValues::VendorValues(const std::vector<std::pair<std::string, std::string>>& named) : VendorValues() {
  for (const auto& [name, text] : named) {
    for (size_t i = 0; i < kVendorCount; ++i) {
      if (kTable[i].keyword == name) values_[i] = ParseVendorValue(kTable[i], text);
    }
  }
}

std::string VendorLabel(const VendorAttribute& attribute) {
  std::string label(attribute.label);
  if (attribute.type != VendorType::kInteger) return label;
  label += " (";
  if (!attribute.unit.empty()) label += std::string(attribute.unit) + ", ";
  label += std::to_string(attribute.range.min) + " to " + std::to_string(attribute.range.max);
  if (!attribute.note.empty()) label += ", " + std::string(attribute.note);
  return label + ")";
}

}  // namespace printerapp
