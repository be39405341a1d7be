// The words for a page that is not its label's size: how the placement rule
// printed it, and the line every front end logs about it (the CUPS filter,
// labelplace and the printer application say it alike).
#pragma once

#include <string>
#include <string_view>

#include "imaging/page_placement.h"

namespace labelimaging {

// "printed at 1:1, centred and cut" or "scaled to 62.5 %, centred".
std::string PlacementHow(const Placement& placement);

// "Page 2 is 100.0 x 50.0 mm, not the label size 12.0 x 50.0 mm (tzS12mm):
// scaled to 62.5 %, centred" for a page of page_width x page_height pixels.
std::string NotLabelSizeNote(int page, int page_width, int page_height, const LabelGeometry& label,
                             std::string_view label_name, const Placement& placement);

// "Page 3 is 300.0 x 300.0 mm: larger than any label (at most 1000 mm a
// side)." The job of such a page fails before it is drawn.
std::string TooLargeNote(int page, double width_mm, double height_mm);

}  // namespace labelimaging
