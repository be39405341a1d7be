// The printing defaults IPP has no standard attribute for, and the limits
// a printer sets its jobs: the one table the driver's IPP attributes (whose
// -supported values PAPPL checks new defaults against), a job's settings and
// the web pages' words are made from. Each attribute's value is an int:
// the number, 0 or 1 for a boolean, the index of a keyword.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imaging/model_table.h"

namespace printerapp {

enum class VendorType { kKeyword, kInteger, kBoolean };

struct VendorAttribute {
  std::string_view keyword;  // the IPP name, "-supported" and "-default" added
  VendorType type;
  std::span<const std::string_view> keywords;  // kKeyword: the values offered
  labelimaging::NumericRange range;                  // kInteger: the values offered
  int default_value;
  std::string_view label;  // the web page's words
  std::string_view unit;   // of a number, "" for none
  std::string_view note;   // after the range, "" for none
  // A limit of the printer's own: only its default counts, a job's value
  // is not taken (a job must not lift the bounds set for it).
  bool printer_only = false;
};

// The table's rows, in the order of the table.
enum class Vendor { kHalftone, kBrightness, kContrast, kMargin, kMirror, kTrimTape, kLabelLimit, kPageTimeLimit };
inline constexpr size_t kVendorCount = 8;

// halftone-method keywords, in the model table's order of the items.
inline constexpr std::string_view kHalftoneKeywords[] = {"error-diffusion", "threshold", "ordered-dither"};

// Every vendor attribute, in the order they are offered and shown.
std::span<const VendorAttribute> VendorAttributes();
const VendorAttribute& VendorAttributeOf(Vendor vendor);

// Null for a name not in the table.
const VendorAttribute* FindVendorAttribute(std::string_view keyword);

// The value of an attribute given as text (as PAPPL gives a job's vendor
// attributes): a number is clamped to its range, a boolean is true only
// as "true"; a keyword not offered or text that is no number is the
// attribute's default.
int ParseVendorValue(const VendorAttribute& attribute, std::string_view text);

// A value held as a number (an IPP integer or boolean, a keyword's index)
// in the attribute's values: clamped to the range, 0 or 1, a keyword's
// index or the default.
int ClampVendorValue(const VendorAttribute& attribute, int value);

// The values of every attribute, by the table's rows.
class VendorValues {
 public:
  // Every attribute at its default.
  VendorValues();
  // The defaults with the named values in their place; names not in the
  // table are passed over.
  explicit VendorValues(const std::vector<std::pair<std::string, std::string>>& named);

  int operator[](Vendor vendor) const { return values_[static_cast<size_t>(vendor)]; }
  void Set(Vendor vendor, int value) { values_[static_cast<size_t>(vendor)] = value; }

 private:
  std::array<int, kVendorCount> values_;
};

// The web page's label of an attribute: its words, then its unit, range
// and note in brackets ("Margin (mm, 0 to 254)").
std::string VendorLabel(const VendorAttribute& attribute);

}  // namespace printerapp
