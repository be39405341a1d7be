// The notes about a page that is not its label's size.
#include "imaging/placement_note.h"

#include <cstdio>

#include "imaging/model_table.h"

namespace labelimaging {

std::string PlacementHow(const Placement& placement) {
  // 64 characters hold any scale a page can have; a longer text is cut, as
  // it always was.
  char how[64];
  if (placement.scale == 1.0) {
    std::snprintf(how, sizeof how, "printed at 1:1, centred and cut");
  } else {
    std::snprintf(how, sizeof how, "scaled to %.1f %%, centred", placement.scale * 100);
  }
  return how;
}

std::string NotLabelSizeNote(int page, int page_width, int page_height, const LabelGeometry& label,
                             std::string_view label_name, const Placement& placement) {
  return "Page " + std::to_string(page) + " is " + SizeText(PixelsToMm(page_width), PixelsToMm(page_height)) +
         ", not the label size " + SizeText(label.width_mm, label.length_mm) + " (" + std::string(label_name) +
         "): " + PlacementHow(placement);
}

std::string TooLargeNote(int page, double width_mm, double height_mm) {
  char note[256];
  std::snprintf(note, sizeof note, "Page %d is %s: larger than any label (at most %g mm a side).", page,
                SizeText(width_mm, height_mm).c_str(), kCustomLengthMm.max);
  return note;
}

}  // namespace labelimaging
