// Labels of their page's own length.
#include "printerapp/page_label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "printerapp/media_names.h"

namespace printerapp {
namespace {

// As the placement rule: a side within 1 mm of the tape's is the tape's.
constexpr double kToleranceMm = 1.0;

bool TapeWide(int px, const labelimaging::Tape& tape) {
  const double mm = cupsfilter::PixelsToMm(px);
  return std::fabs(mm - tape.sold_width_mm) <= kToleranceMm ||
         std::fabs(mm - cupsfilter::PixelsToMm(tape.printable_dots)) <= kToleranceMm;
}

}  // namespace

PageLabel LabelForPage(int page_width, int page_height, const labelimaging::Tape& tape,
                       const cupsfilter::PlacementOptions& options) {
  PageLabel result;
  result.options = options;
  const int w = std::max(page_width, 1), h = std::max(page_height, 1);
  const int orientation = options.orientation;
  // Landscape (the page's width along the tape) first: a page that fits
  // both ways is taken as it stands, as the placement rule takes it.
  bool landscape = true;
  if (TapeWide(h, tape)) {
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
  cupsfilter::Scaling scaling = options.scaling;
  if (scaling == cupsfilter::Scaling::kAuto) {
    scaling = result.wider ? cupsfilter::Scaling::kFit : cupsfilter::Scaling::kNone;
  }
  result.options.scaling = scaling;
  if (!result.label_sized && (scaling == cupsfilter::Scaling::kFit || scaling == cupsfilter::Scaling::kFill)) {
    scale = static_cast<double>(tape.printable_dots) / across;
  }
  if (!result.label_sized && orientation == 0) {
    // The placement rule is to turn the page the way chosen here.
    result.options.orientation = landscape ? 4 : 3;
  }
  const int wanted = static_cast<int>(std::lround(along * scale));
  const int lines = std::clamp(wanted, LinesOfLength(MinCustomLength()), LinesOfLength(MaxCustomLength()));
  // Longer than the longest label: cut to it, and the log says so.
  if (wanted > lines) result.label_sized = false;
  result.label.dots = tape.printable_dots;
  result.label.lines = lines;
  result.label.width_mm = tape.sold_width_mm;
  result.label.length_mm = cupsfilter::PixelsToMm(lines);
  return result;
}

std::string PageLabelNote(int page, int page_width, int page_height, const PageLabel& label,
                          const labelimaging::Tape& tape) {
  const cupsfilter::Placement placement = cupsfilter::PlacePage(page_width, page_height, label.label, label.options);
  char how[64];
  if (placement.scale == 1.0) {
    std::snprintf(how, sizeof how, "printed at 1:1, centred and cut");
  } else {
    std::snprintf(how, sizeof how, "scaled to %.1f %%, centred", placement.scale * 100);
  }
  char line[256];
  std::snprintf(line, sizeof line, "Page %d is %s, not the width of the %g mm tape (%s): %s, on a label %.1f mm long.",
                page, cupsfilter::SizeText(cupsfilter::PixelsToMm(page_width), cupsfilter::PixelsToMm(page_height)).c_str(),
                tape.sold_width_mm, tape.name, how, label.label.length_mm);
  return line;
}

}  // namespace printerapp
