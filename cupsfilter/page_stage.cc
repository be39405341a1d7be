// Pages from Ghostscript to labelfilter.
#include "cupsfilter/page_stage.h"

#include "imaging/placement_note.h"
#include "imaging/pnm_header.h"

namespace cupsfilter {
using labelimaging::GrayImage;
using labelimaging::Placement;
using labelimaging::PlacePage;
using labelimaging::RenderPlacement;

bool PageStage::Feed(const char* data, size_t size, std::string* out) {
  buffer_.append(data, size);
  for (;;) {
    labelimaging::PgmSize pgm;
    const labelimaging::PnmParse got = labelimaging::ParsePgmHeader(buffer_, &pgm);
    if (got == labelimaging::PnmParse::kMalformed) return false;
    if (got == labelimaging::PnmParse::kNeedMore) return true;
    const int width = pgm.width, height = pgm.height;
    const size_t header = pgm.header_bytes;
    const size_t bytes = static_cast<size_t>(width) * height;
    if (buffer_.size() < header + bytes) return true;

    GrayImage page;
    page.width = width;
    page.height = height;
    const auto pixels = buffer_.begin() + static_cast<long>(header);
    page.pixels.assign(pixels, pixels + static_cast<long>(bytes));
    PlaceImage(page, out);
    buffer_.erase(0, header + bytes);
  }
}

void PageStage::PlaceImage(const GrayImage& page, std::string* out) {
  ++pages_read_;
  const Placement placement = PlacePage(page.width, page.height, config_.label, config_.placement);
  if (!placement.label_sized && !told_) {
    told_ = true;
    message_("INFO: " + labelimaging::NotLabelSizeNote(pages_read_, page.width, page.height, config_.label, config_.label_name,
                                                       placement));
  }
  GrayImage label;
  RenderPlacement(page, placement, config_.label, &label);
  *out += "P6\n" + std::to_string(label.width) + " " + std::to_string(label.height) + "\n255\n";
  const size_t start = out->size();
  out->resize(start + label.pixels.size() * 3);
  char* dst = out->data() + start;
  for (uint8_t v : label.pixels) {
    *dst++ = static_cast<char>(v);
    *dst++ = static_cast<char>(v);
    *dst++ = static_cast<char>(v);
  }
  sheets_ += config_.sheets_per_page;
  message_("PAGE: " + std::to_string(pages_read_) + " " + std::to_string(config_.sheets_per_page));
}

}  // namespace cupsfilter
