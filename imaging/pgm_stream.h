// Pages of raw PGM as a renderer writes them on a pipe (Ghostscript's
// pgmraw device, the PDF drawing children of the printer application and
// the CUPS filter): written, and read a piece at a time and handed on
// whole. The pixels go straight into the page, so a
// page costs its own size once. A page larger than any label (over the
// longest custom label, plus a millimetre, a side) is refused at its
// header, before its pixels are read: Ghostscript writes the header before
// it rasterizes a large page's bands, so such a page is never drawn (a
// PostScript page of 200 x 200 inches would be 1.3 G pixels).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "imaging/page_placement.h"

namespace labelimaging {

// Whether a page of width x height pixels at 180 dpi fits the longest label.
bool PageFitsLabel(int width, int height);

// Writes the page as raw PGM to `fd`; false (errno set) when it could not
// all be written.
bool WritePgmPage(int fd, const GrayImage& page);

class PgmPageStream {
 public:
  enum class Result {
    kOk,         // every byte taken; more may follow
    kMalformed,  // no raw PGM page
    kTooLarge,   // a page larger than any label: refused_*_mm say its size
    kStopped,    // the page taker gave false
  };

  // Takes the next bytes; `take` gets each whole page (and may keep its
  // pixels) and gives false to stop. After anything but kOk the stream
  // takes nothing more.
  Result Feed(const char* data, size_t size, const std::function<bool(GrayImage& page)>& take);

  int pages() const { return pages_; }
  // No part of a page is waiting for more bytes.
  bool at_page_boundary() const { return header_.empty() && !in_page_; }
  double refused_width_mm() const { return refused_width_mm_; }
  double refused_height_mm() const { return refused_height_mm_; }

 private:
  Result TakeHeader(const char** data, size_t* size);

  std::string header_;  // the bytes of a header being read
  bool in_page_ = false;
  GrayImage page_;
  size_t filled_ = 0;  // pixels of page_ read so far
  int pages_ = 0;
  Result ended_ = Result::kOk;
  double refused_width_mm_ = 0, refused_height_mm_ = 0;
};

}  // namespace labelimaging
