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
#include "imaging/pgm_stream.h"

namespace cupsfilter {

struct PageStageConfig {
  labelimaging::LabelGeometry label;
  labelimaging::PlacementOptions placement;
  int sheets_per_page = 1;  // copies labelfilter makes of each page
  std::string label_name;   // for the INFO line, e.g. "tzS12mm"
  int max_labels = 0;       // the queue's label limit; 0 for none
};

class PageStage {
 public:
  // `message` receives the lines for CUPS (without the newline).
  PageStage(PageStageConfig config, std::function<void(const std::string&)> message)
      : config_(std::move(config)), message_(std::move(message)) {}

  // Takes bytes of Ghostscript's output; appends labelfilter's input to
  // *out. False when the stream is not what Ghostscript writes, when a
  // page is larger than any label (refused at its header, before it is
  // read) or when it would go past the label limit; error() says which.
  bool Feed(const char* data, size_t size, std::string* out);

  // Takes one page drawn at 180 dpi (Poppler's, in labelplace); appends
  // labelfilter's input to *out.
  void PlaceImage(const labelimaging::GrayImage& page, std::string* out);

  // Pages read and sheets announced so far.
  int pages_read() const { return pages_read_; }
  // No part of a page is left waiting for more bytes.
  bool at_page_boundary() const { return pages_.at_page_boundary(); }
  int sheets() const { return sheets_; }
  // Why Feed gave false, for the job's ERROR line.
  const std::string& error() const { return error_; }

 private:
  PageStageConfig config_;
  std::function<void(const std::string&)> message_;
  labelimaging::PgmPageStream pages_;
  std::string error_;
  int pages_read_ = 0;
  int sheets_ = 0;
  bool told_ = false;
};

}  // namespace cupsfilter
