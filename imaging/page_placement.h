// Where a document page lands on a label: the one placement rule of every
// front end (the CUPS filter, the LPRng input filter through labelplace,
// the printer application).
//
// The rule works in the label's view, the way labelpreview draws a sheet:
// x along the tape (the first line at the left), y across it (the lowest
// printable dot at the top); both at 180 dots per inch.
//  - A page of the label's size prints at 1:1, centred on the printable
//    dots (what lies outside them is cut off). A landscape page (x along
//    the tape) is the view as it stands: its left edge prints first, its
//    top edge lies at the low dots. A portrait page (the tape width by the
//    label length) is read the way labelfilter takes a page image: its top
//    row is the first line, its right edge at the low dots.
//  - A page of another size is scaled to fit the printable dots, keeping
//    its aspect ratio, centred, in the orientation that fits it larger
//    (orientation-requested 3/6 take it as portrait, 4/5 as landscape).
//  - print-scaling: auto (1:1 for the label's size, else fit), fit, fill
//    (cover the printable dots, crop), none (1:1, centred, crop).
//  - orientation-requested 5 and 6 turn the label by 180 degrees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/page_units.h"

namespace labelimaging {

enum class Scaling { kAuto, kFit, kFill, kNone };

// The label: its size, and the printable window the filter fills.
struct LabelGeometry {
  double width_mm = 0;   // across the tape (the tape's real width)
  double length_mm = 0;  // along the tape
  int dots = 0;         // printable dots across (the page image's width)
  int lines = 0;        // lines along (the page image's height)
  // Other widths (mm) that count as the label's own, e.g. a PPD paper size.
  std::vector<double> other_widths_mm;
};

struct PlacementOptions {
  Scaling scaling = Scaling::kAuto;
  int orientation = 0;  // orientation-requested 3..6; 0 when not given
  // How a page that is the label's size both ways (a nearly square label)
  // stands: a document page's width runs along the tape; a raster page's
  // runs across it, its rows being the head's lines.
  bool stands_across = false;
};

// How one document page is placed.
struct Placement {
  bool portrait = false;   // read top row first (turned a quarter into the view)
  bool turned = false;     // turned by 180 degrees
  bool label_sized = false;  // the page has the label's size
  double scale = 1.0;      // view pixels per document pixel
  double offset_x = 0;     // where the page's (turned) top left corner lies in the view
  double offset_y = 0;
};

// The placement of a page of page_width x page_height pixels (180 dpi).
Placement PlacePage(int page_width, int page_height, const LabelGeometry& label, const PlacementOptions& options);

// A page image: 8-bit grey, row by row.
struct GrayImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// Renders the placed page into labelfilter's page image: label.dots wide,
// label.lines high, row r = line r, column j = dot (dots - 1 - j) of the
// printable window; white where the page does not reach.
void RenderPlacement(const GrayImage& page, const Placement& placement, const LabelGeometry& label, GrayImage* out);

// Reads print-scaling ("auto", "fit", "fill", "none"; also "auto-fit" as
// fit); false for another value.
bool ParseScaling(std::string_view value, Scaling* scaling);

// Page ranges "1-3,5,8-" as (first, last) pairs, last 0 meaning the end;
// false when malformed.
bool ParsePageRanges(std::string_view text, std::vector<std::pair<int, int>>* ranges);
bool InPageRanges(const std::vector<std::pair<int, int>>& ranges, int page);

// "12.0 x 50.0 mm".
std::string SizeText(double width_mm, double length_mm);

}  // namespace labelimaging
