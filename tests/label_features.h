// A label of known features for the placement tests of every front end (the
// CUPS filter, the LPRng input filter): the page drawn in PostScript, where
// its features landed on a printed sheet, and what the placement rule
// expects of them. One expectation for all, so the front ends place a
// document alike.
#pragma once

#include <string>
#include <vector>

#include "tests/picture.h"

namespace testutil {

// A label page in PostScript, in millimetres, with two features placed in
// the label's view (x along the tape from the end printed first, y across
// from the edge at the low dots): bar B across (x 5..7, y 2..10) and stripe
// S along (x 10..40, y 2..3). A landscape page draws them as they stand; a
// portrait page (width x length) draws them turned the way the rule reads
// it (its top row first, its right edge at the low dots).
std::string FeaturePage(double width_mm, double length_mm, bool portrait);

// An A4 page with a black 100 x 100 mm square in its middle.
std::string A4Square();

// Where the features landed on a sheet (lines and head dots).
struct Features {
  int bar_first_line = -1, bar_last_line = -1, bar_first_dot = 999, bar_last_dot = -1;
  int stripe_first_line = -1, stripe_last_line = -1, stripe_first_dot = 999, stripe_last_dot = -1;
  int dark_lines = 0, first_dark = -1, last_dark = -1, first_dot = 999, last_dot = -1;  // all ink
};
Features FindFeatures(const Picture& sheet);

inline constexpr double kDotsPerMm = 180 / 25.4;

// Checks a sheet of a feature page against the rule (gtest expectations):
// 1:1 along (S is 30 mm long) and across (B is 8 mm across), B centred on
// the printable dots [first_dot, last_dot], B before S (the left edge
// first) and S at the low dots; `turned` expects all of it turned by 180
// degrees.
void ExpectFeatures(const Picture& sheet, int first_dot, int last_dot, bool turned, const std::string& what);

}  // namespace testutil
