// The feature label and its expectations.
#include "tests/label_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace testutil {

// Draws a label with an 8 x 2 mm bar and a 30 x 1 mm stripe, then checks a picture of its print.
// FindFeatures tells the two shapes apart by the number of dark dots in each line, and
// ExpectFeatures compares their size and place with the drawing. The stripe lies off the centre,
// which shows which way round the label came out. The portrait page is the landscape one turned a
// quarter clockwise, so both put the bar 5 mm from the leading edge.
std::string FeaturePage(double width_mm, double length_mm, bool portrait) {
  char ps[512];
  const double w = width_mm, l = length_mm;
  if (portrait) {
    // PageSize is in points (12 mm gives 34.02), while the drawing after the scale is in
    // millimetres.
    std::snprintf(ps, sizeof ps,
                  "<< /PageSize [%.2f %.2f] >> setpagedevice\n72 25.4 div dup scale\n"
                  "%.3f %.3f 8 2 rectfill\n%.3f %.3f 1 30 rectfill\nshowpage\n",
                  w * 72 / 25.4, l * 72 / 25.4, w / 2 - 4, l - 7, w / 2 + 3, l - 40);
  } else {
    std::snprintf(ps, sizeof ps,
                  "<< /PageSize [%.2f %.2f] >> setpagedevice\n72 25.4 div dup scale\n"
                  "5 %.3f 2 8 rectfill\n10 %.3f 30 1 rectfill\nshowpage\n",
                  l * 72 / 25.4, w * 72 / 25.4, w / 2 - 4, w / 2 + 3);
  }
  return ps;
}

// The square is centred: 55 + 100 + 55 = 210 mm and 98.5 + 100 + 98.5 = 297 mm.
std::string A4Square() {
  return "<< /PageSize [595.28 841.89] >> setpagedevice\n72 25.4 div dup scale\n55 98.5 100 100 rectfill\nshowpage\n";
}

Features FindFeatures(const Picture& sheet) {
  Features f;
  for (int r = 0; r < sheet.height; ++r) {
    // The start value of lo limits this to sheets of at most 1000 dots across.
    int count = 0, lo = 999, hi = -1;
    for (int c = 0; c < sheet.width; ++c) {
      if (!sheet.dark[static_cast<size_t>(r) * sheet.width + c]) continue;
      ++count;
      lo = std::min(lo, c);
      hi = std::max(hi, c);
    }
    if (count == 0) continue;
    ++f.dark_lines;
    if (f.first_dark < 0) f.first_dark = r;
    f.last_dark = r;
    f.first_dot = std::min(f.first_dot, lo);
    f.last_dot = std::max(f.last_dot, hi);
    // Lines of 16 to 30 dots count as neither shape, but are still in dark_lines and the outer
    // bounds.
    if (count > 30) {
      if (f.bar_first_line < 0) f.bar_first_line = r;
      f.bar_last_line = r;
      f.bar_first_dot = std::min(f.bar_first_dot, lo);
      f.bar_last_dot = std::max(f.bar_last_dot, hi);
    } else if (count <= 15) {
      if (f.stripe_first_line < 0) f.stripe_first_line = r;
      f.stripe_last_line = r;
      f.stripe_first_dot = std::min(f.stripe_first_dot, lo);
      f.stripe_last_dot = std::max(f.stripe_last_dot, hi);
    }
  }
  return f;
}

void ExpectFeatures(const Picture& sheet, int first, int last, bool turned, const std::string& what) {
  SCOPED_TRACE(what);
  const Features f = FindFeatures(sheet);
  // A missing shape ends the check here, before its unset positions enter the sums below; the
  // caller carries on.
  ASSERT_GE(f.bar_first_line, 0);
  ASSERT_GE(f.stripe_first_line, 0);
  EXPECT_NEAR(f.stripe_last_line - f.stripe_first_line + 1, 30 * kDotsPerMm, 2.5) << "1:1 along";
  EXPECT_NEAR(f.bar_last_dot - f.bar_first_dot + 1, 8 * kDotsPerMm, 2.5) << "1:1 across";
  EXPECT_NEAR(f.bar_last_line - f.bar_first_line + 1, 2 * kDotsPerMm, 2.5);
  EXPECT_NEAR((f.bar_first_dot + f.bar_last_dot) / 2.0, (first + last) / 2.0, 1.5) << "centred across";
  const int lines = sheet.height;
  const int bar_from = turned ? lines - 1 - f.bar_last_line : f.bar_first_line;
  EXPECT_NEAR(bar_from, 5 * kDotsPerMm, 2.5) << "B 5 mm from the end printed first";
  if (!turned) {
    EXPECT_LT(f.bar_last_line, f.stripe_first_line) << "the left edge prints first";
    EXPECT_LT(f.stripe_last_dot, (first + last) / 2) << "the top edge at the low dots";
    // Bar and stripe share an edge in the drawing, at w/2 + 4 mm, so their outermost dots must
    // agree; on a turned sheet these are the last dots.
    EXPECT_NEAR(f.stripe_first_dot, f.bar_first_dot, 1.5);
  } else {
    EXPECT_GT(f.bar_first_line, f.stripe_last_line) << "turned: the left edge prints last";
    EXPECT_GT(f.stripe_first_dot, (first + last) / 2) << "turned: the top edge at the high dots";
    EXPECT_NEAR(f.stripe_last_dot, f.bar_last_dot, 1.5);
  }
}

}  // namespace testutil
