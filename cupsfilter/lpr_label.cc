// The LPRng job's label.
#include "cupsfilter/lpr_label.h"

#include "cupsfilter/paper_size.h"
#include "imaging/page_units.h"

namespace cupsfilter {
using labelimaging::LabelGeometry;
using labelimaging::PixelsToMm;


bool LprLabelGeometry(std::string_view paperinf, std::string_view media, LabelGeometry* label, std::string* error) {
  PaperSize page;
  switch (LookupPaperSize(paperinf, media, &page)) {
    case PaperLookup::kFound:
      break;
    case PaperLookup::kNotFound:
      *error = "no page size for media \"" + std::string(media) + "\"";
      return false;
    case PaperLookup::kBadLine:
      *error = "the line of media \"" + std::string(media) + "\" is malformed";
      return false;
  }
  if (page.width <= 0 || page.height <= 0) {
    *error = "the line of media \"" + std::string(media) + "\" has no size";
    return false;
  }
  *label = LabelGeometry{};
  label->dots = page.width;
  label->lines = page.height;
  // A built-in item is its tape's real width; a format is its printable
  // dots, and the width of the tape it was made for counts as its own too.
  const double item_width = ItemWidthMm(media);
  label->width_mm = item_width > 0 ? item_width : PixelsToMm(page.width);
  if (item_width <= 0) {
    const double tape_width = ItemWidthMm(TapeItemOfId(media));
    if (tape_width > 0) label->other_widths_mm.push_back(tape_width);
  }
  // The middle of the lengths that give these lines.
  label->length_mm = (page.height + 0.5) * labelimaging::kLabelMmPerInch / labelimaging::kDotsPerInch;
  return true;
}

}  // namespace cupsfilter
