// Labels of their page's own length.
#include "imaging/page_label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "imaging/model_table.h"
#include "imaging/page_units.h"
#include "imaging/placement_note.h"

namespace labelimaging {
namespace {

// As the placement rule: a side within 1 mm of the tape's is the tape's.
constexpr double kToleranceMm = 1.0;

bool TapeWide(int px, const Tape& tape) {
  const double mm = PixelsToMm(px);
  return std::fabs(mm - tape.sold_width_mm) <= kToleranceMm ||
         std::fabs(mm - PixelsToMm(tape.printable_dots)) <= kToleranceMm;
}

}  // namespace

int LinesOfHundredths(int hundredths) { return hundredths * kResolutionDpi / 2540; }

int MinCustomHundredths() { return static_cast<int>(std::ceil(kCustomLengthMm.min * 100)); }
int MaxCustomHundredths() { return static_cast<int>(std::floor(kCustomLengthMm.max * 100)); }

PageLabel LabelForPage(int page_width, int page_height, const Tape& tape, const PlacementOptions& options) {
  PageLabel result;
  result.options = options;
  const int w = std::max(page_width, 1), h = std::max(page_height, 1);
  const int orientation = options.orientation;
  // Landscape (the page's width along the tape) first: a page that fits
  // both ways is taken as it stands, as the placement rule takes it.
  bool landscape = true;
  if (TapeWide(h, tape) && TapeWide(w, tape) && options.stands_across) {
    result.label_sized = true;
    landscape = false;
  } else if (TapeWide(h, tape)) {
    result.label_sized = true;
  } else if (TapeWide(w, tape)) {
    result.label_sized = true;
    landscape = false;
  } else if (orientation == 3 || orientation == 6) {
    landscape = false;
  } else if (orientation == 4 || orientation == 5) {
    landscape = true;
  } else {
    landscape = h <= w;  // the shorter side across prints it larger
  }
  const int along = landscape ? w : h;
  const int across = landscape ? h : w;
  result.wider = !result.label_sized && across > tape.printable_dots;

  double scale = 1.0;
  Scaling scaling = options.scaling;
  if (scaling == Scaling::kAuto) {
    scaling = result.wider ? Scaling::kFit : Scaling::kNone;
  }
  result.options.scaling = scaling;
  if (!result.label_sized && (scaling == Scaling::kFit || scaling == Scaling::kFill)) {
    scale = static_cast<double>(tape.printable_dots) / across;
  }
  if (!result.label_sized && orientation == 0) {
    // The placement rule is to turn the page the way chosen here.
    result.options.orientation = landscape ? 4 : 3;
  }
  const int wanted = static_cast<int>(std::lround(along * scale));
  const int lines =
      std::clamp(wanted, LinesOfHundredths(MinCustomHundredths()), LinesOfHundredths(MaxCustomHundredths()));
  // Longer than the longest label: cut to it, and the log says so.
  if (wanted > lines) result.label_sized = false;
  result.label.dots = tape.printable_dots;
  result.label.lines = lines;
  result.label.width_mm = tape.sold_width_mm;
  result.label.length_mm = PixelsToMm(lines);
  return result;
}

std::string PageLabelNote(int page, int page_width, int page_height, const PageLabel& label, const Tape& tape) {
  const Placement placement = PlacePage(page_width, page_height, label.label, label.options);
  char line[256];
  std::snprintf(line, sizeof line, "Page %d is %s, not the width of the %g mm tape (%s): %s, on a label %.1f mm long.",
                page, SizeText(PixelsToMm(page_width), PixelsToMm(page_height)).c_str(), tape.sold_width_mm, tape.name,
                PlacementHow(placement).c_str(), label.label.length_mm);
  return line;
}

}  // namespace labelimaging
