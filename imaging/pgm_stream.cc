// Raw PGM pages read from a renderer's pipe.
#include "imaging/pgm_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "imaging/model_table.h"
#include "imaging/page_units.h"
#include "imaging/pnm_header.h"

namespace labelimaging {

// The extra millimetre leaves room for rounding to whole pixels: a 1000 mm side becomes 7087
// pixels, or 1000.06 mm. With that limit 7093 pixels still fit and 7094 do not.
bool PageFitsLabel(int width, int height) {
  const double max_mm = kCustomLengthMm.max + 1;
  return PixelsToMm(width) <= max_mm && PixelsToMm(height) <= max_mm;
}

namespace {

// A pipe may take only part of the data, so the rest is offered again; a write of 0 bytes counts
// as failure, or the loop could spin forever.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

bool WritePgmPage(int fd, const GrayImage& page) {
  const std::string header = "P5\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n255\n";
  return WriteAll(fd, reinterpret_cast<const uint8_t*>(header.data()), header.size()) &&
         WriteAll(fd, page.pixels.data(), page.pixels.size());
}

PgmPageStream::Result PgmPageStream::TakeHeader(const char** data, size_t* size) {
  // A header is a few dozen bytes; it is read a byte at a time so that no
  // pixel is copied into it.
  while (*size > 0) {
    header_.push_back(**data);
    ++*data;
    --*size;
    PgmSize pgm;
    const PnmParse got = ParsePgmHeader(header_, &pgm);
    if (got == PnmParse::kNeedMore) continue;
    // The header is parsed again after each byte, so it is complete exactly at its last byte and
    // both lengths agree.
    if (got == PnmParse::kMalformed || pgm.header_bytes != header_.size()) return Result::kMalformed;
    if (!PageFitsLabel(pgm.width, pgm.height)) {
      refused_width_mm_ = PixelsToMm(pgm.width);
      refused_height_mm_ = PixelsToMm(pgm.height);
      return Result::kTooLarge;
    }
    header_.clear();
    in_page_ = true;
    page_.width = pgm.width;
    page_.height = pgm.height;
    page_.pixels.assign(static_cast<size_t>(pgm.width) * static_cast<size_t>(pgm.height), 0);
    filled_ = 0;
    return Result::kOk;
  }
  // The data ran out inside a header; header_ keeps its bytes for the next Feed.
  return Result::kOk;
}

PgmPageStream::Result PgmPageStream::Feed(const char* data, size_t size,
                                          const std::function<bool(GrayImage& page)>& take) {
  while (ended_ == Result::kOk && size > 0) {
    if (!in_page_) {
      ended_ = TakeHeader(&data, &size);
      continue;
    }
    // Never takes more than the page still lacks: what follows in the same piece is the next
    // page's header.
    const size_t count = std::min(size, page_.pixels.size() - filled_);
    std::memcpy(page_.pixels.data() + filled_, data, count);
    filled_ += count;
    data += count;
    size -= count;
    if (filled_ < page_.pixels.size()) continue;
    in_page_ = false;
    ++pages_;
    if (!take(page_)) ended_ = Result::kStopped;
    // The taker may have moved the pixels out, so the next page starts from a fresh image.
    page_ = GrayImage();
  }
  return ended_;
}

}  // namespace labelimaging
