// Pages from Ghostscript to labelfilter.
#include "cupsfilter/page_stage.h"

#include "imaging/placement_note.h"

namespace cupsfilter {
using labelimaging::GrayImage;
using labelimaging::Placement;
using labelimaging::PlacePage;
using labelimaging::RenderPlacement;

// Turns a stream of gray pages into label-sized RGB images for the next program. Feed hands the
// bytes to the page stream, whose callback checks the label limit and passes the page to
// PlaceImage, which places, renders, appends and announces it. A caller with a drawn page can call
// PlaceImage directly; both ways share the page and sheet counts.
bool PageStage::Feed(const char* data, size_t size, std::string* out) {
  const labelimaging::PgmPageStream::Result result = pages_.Feed(data, size, [&](GrayImage& page) {
    // Tested before the page is placed, so a refused page adds nothing to *out. With a limit of 10
    // and 4 sheets a page, the third page stops at 8 + 4.
    if (config_.max_labels > 0 && sheets_ + config_.sheets_per_page > config_.max_labels) {
      error_ = "The job has more labels than this printer prints in one job (" + std::to_string(config_.max_labels) +
               ", its label limit)";
      return false;
    }
    PlaceImage(page, out);
    return true;
  });
  switch (result) {
    case labelimaging::PgmPageStream::Result::kOk:
    // The callback has already put its reason in error_.
    case labelimaging::PgmPageStream::Result::kStopped:
      break;
    case labelimaging::PgmPageStream::Result::kTooLarge:
      error_ = labelimaging::TooLargeNote(pages_.pages() + 1, pages_.refused_width_mm(), pages_.refused_height_mm());
      break;
    case labelimaging::PgmPageStream::Result::kMalformed:
      // An empty error() after false marks a malformed stream.
      error_.clear();
      break;
  }
  return result == labelimaging::PgmPageStream::Result::kOk;
}

void PageStage::PlaceImage(const GrayImage& page, std::string* out) {
  ++pages_read_;
  const Placement placement = PlacePage(page.width, page.height, config_.label, config_.placement);
  // One note per stage, however many pages are scaled.
  if (!placement.label_sized && !told_) {
    told_ = true;
    message_("INFO: " + labelimaging::NotLabelSizeNote(pages_read_, page.width, page.height, config_.label, config_.label_name,
                                                       placement));
  }
  GrayImage label;
  RenderPlacement(page, placement, config_.label, &label);
  *out += "P6\n" + std::to_string(label.width) + " " + std::to_string(label.height) + "\n255\n";
  // Taken after the header is appended, so the pixels start right behind it; the pointer is
  // fetched after the resize, which may move the buffer.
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
