// The stage between the renderer and labelfilter: reads the document's pages
// as Ghostscript or Poppler renders them (raw PGM at 180 dpi, each at its own size),
// places each on the label by the placement
// rule and writes labelfilter's page images (raw PPM). Tells CUPS of every
// sheet and of a page that had to be scaled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/page_placement.h"

namespace cupsfilter {

struct PageStageConfig {
  labelimaging::LabelGeometry label;
  labelimaging::PlacementOptions placement;
  int sheets_per_page = 1;  // copies labelfilter makes of each page
  std::string label_name;   // for the INFO line, e.g. "tzS12mm"
};

class PageStage {
 public:
  // `message` receives the lines for CUPS (without the newline).
  PageStage(PageStageConfig config, std::function<void(const std::string&)> message)
      : config_(std::move(config)), message_(std::move(message)) {}

  // Takes bytes of Ghostscript's output; appends labelfilter's input to
  // *out. False when the stream is not what Ghostscript writes.
  bool Feed(const char* data, size_t size, std::string* out);

  // Takes one page drawn at 180 dpi (Poppler's, in labelplace); appends
  // labelfilter's input to *out.
  void PlaceImage(const labelimaging::GrayImage& page, std::string* out);

  // Pages read and sheets announced so far.
  int pages_read() const { return pages_read_; }
  // No part of a page is left waiting for more bytes.
  bool at_page_boundary() const { return buffer_.empty(); }
  int sheets() const { return sheets_; }

 private:
  bool TakePage(std::string* out);

  PageStageConfig config_;
  std::function<void(const std::string&)> message_;
  std::string buffer_;
  int pages_read_ = 0;
  int sheets_ = 0;
  bool told_ = false;
};

}  // namespace cupsfilter
