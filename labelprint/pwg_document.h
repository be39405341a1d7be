// A batch as a PWG raster document (or Apple raster, its URF sibling,
// where that is what reaches the printer unchanged), each label a page as
// wide as the tape's width as sold and as long as the label, for an IPP
// Everywhere printer (the printer application among them) or a driverless
// queue.
#pragma once

#include <string>

#include "labelprint/destination.h"

namespace labelprint {

struct PwgFormat {
  int dpi = 180;         // a whole multiple of 180: each dot is dpi / 180 pixels square
  bool one_bit = false;  // black_1 instead of sgray_8 (PWG raster only)
  bool apple = false;    // Apple raster (image/urf) instead of PWG raster
};

// The labels' pages, the whole set `repeats` times (copies the printer
// does not make itself). The label's dots are centred on the page, where
// the size's margins leave the tape's printable dots. False with `detail`
// set when a label does not fit the tape or libcups cannot write a page.
bool MakePwgDocument(const LabelBatch& batch, const PwgFormat& format, int repeats, std::string* document,
                     std::string* detail);

}  // namespace labelprint
