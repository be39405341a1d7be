// The vendor attributes' values read from text and their web page labels.
#include "printerapp/vendor_attributes.h"

#include <gtest/gtest.h>

namespace printerapp {
namespace {

// Checks the table's lookups, the reading of text and numbers into values, and the labels built
// from the rows. The keywords, ranges and defaults in the case lists are written out by hand, so a
// change to a row can need a change here as well. This first test ties the order of the Vendor
// enum to the rows, which the later ones rely on when they look a row up by its enum value.
TEST(VendorAttributes, RowsAreInTheOrderOfTheirNames) {
  const struct {
    Vendor vendor;
    std::string_view keyword;
  } rows[] = {{Vendor::kHalftone, "halftone-method"}, {Vendor::kBrightness, "label-brightness"},
              {Vendor::kContrast, "label-contrast"},  {Vendor::kMargin, "label-margin"},
              {Vendor::kMirror, "mirror-image"},       {Vendor::kTrimTape, "trim-tape"},
              {Vendor::kLabelLimit, "label-limit"},    {Vendor::kPageTimeLimit, "page-time-limit"}};
  ASSERT_EQ(VendorAttributes().size(), std::size(rows));
  for (const auto& row : rows) {
    EXPECT_EQ(VendorAttributeOf(row.vendor).keyword, row.keyword);
    // Compares addresses, so the lookup by name must return the table's own row and not an equal
    // copy.
    EXPECT_EQ(FindVendorAttribute(row.keyword), &VendorAttributeOf(row.vendor));
  }
  EXPECT_EQ(FindVendorAttribute("print-darkness"), nullptr);
}

// The numbers include values past both ends of a range: "-99" gives -50 and "99" gives 50. Text
// that is no number gives the default, as "many" gives 10000, and "yes" is 0 since a boolean is
// true only as "true".
TEST(VendorAttributes, ValuesFromText) {
  const struct {
    Vendor vendor;
    std::string_view text;
    int value;
  } cases[] = {
      {Vendor::kHalftone, "error-diffusion", 0}, {Vendor::kHalftone, "threshold", 1},
      {Vendor::kHalftone, "ordered-dither", 2},  {Vendor::kHalftone, "nonsense", 0},
      {Vendor::kBrightness, "20", 20},           {Vendor::kBrightness, "-99", -50},
      {Vendor::kBrightness, "99", 50},           {Vendor::kContrast, "-15", -15},
      {Vendor::kMargin, "300", 254},             {Vendor::kMargin, "-1", 0},
      {Vendor::kMargin, "12mm", 0},              {Vendor::kMargin, "", 0},
      {Vendor::kMirror, "true", 1},              {Vendor::kMirror, "false", 0},
      {Vendor::kTrimTape, "yes", 0},             {Vendor::kTrimTape, "true", 1},
      {Vendor::kLabelLimit, "250", 250},         {Vendor::kLabelLimit, "0", 1},
      {Vendor::kLabelLimit, "many", 10000},      {Vendor::kPageTimeLimit, "5", 5},
      {Vendor::kPageTimeLimit, "86400", 3600},   {Vendor::kPageTimeLimit, "", 60},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseVendorValue(VendorAttributeOf(c.vendor), c.text), c.value) << c.text;
  }
}

// Halftone has the indexes 0 to 2, so 3 falls back to the default 0 and is not clamped to 2; a
// boolean takes 5 as 1.
TEST(VendorAttributes, NumbersClampedToTheirAttribute) {
  const struct {
    Vendor vendor;
    int number, value;
  } cases[] = {{Vendor::kHalftone, 2, 2},  {Vendor::kHalftone, 3, 0},     {Vendor::kHalftone, -1, 0},
               {Vendor::kContrast, -51, -50}, {Vendor::kMargin, 255, 254}, {Vendor::kMargin, 7, 7},
               {Vendor::kMirror, 5, 1},     {Vendor::kTrimTape, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(ClampVendorValue(VendorAttributeOf(c.vendor), c.number), c.value);
}

TEST(VendorAttributes, NamedValuesTakeTheDefaultsPlace) {
  const VendorValues defaults;
  for (size_t i = 0; i < kVendorCount; ++i) {
    EXPECT_EQ(defaults[static_cast<Vendor>(i)], VendorAttributes()[i].default_value);
  }
  // The unknown name must be skipped without disturbing the value named after it, and brightness,
  // not named, keeps its default 0.
  const VendorValues values({{"label-margin", "12"}, {"unknown", "3"}, {"halftone-method", "threshold"}});
  EXPECT_EQ(values[Vendor::kMargin], 12);
  EXPECT_EQ(values[Vendor::kHalftone], 1);
  EXPECT_EQ(values[Vendor::kBrightness], 0);
}

TEST(VendorAttributes, WebLabels) {
  const struct {
    Vendor vendor;
    std::string_view label;
  } labels[] = {
      {Vendor::kHalftone, "Halftone method"},
      {Vendor::kBrightness, "Brightness (-50 to 50, higher is lighter)"},
      {Vendor::kContrast, "Contrast (-50 to 50)"},
      {Vendor::kMargin, "Margin (mm, 0 to 254)"},
      {Vendor::kMirror, "Mirror image"},
      {Vendor::kTrimTape, "Trim tape"},
      {Vendor::kLabelLimit, "Most labels a job may print (labels, 1 to 1000000, a job past it fails)"},
      {Vendor::kPageTimeLimit, "Longest time a page may take to draw (s, 1 to 3600, a job past it fails)"},
  };
  for (const auto& l : labels) EXPECT_EQ(VendorLabel(VendorAttributeOf(l.vendor)), l.label);
}

}  // namespace
}  // namespace printerapp
