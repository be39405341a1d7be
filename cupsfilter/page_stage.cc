// Pages from Ghostscript to labelfilter.
#include "cupsfilter/page_stage.h"

#include <cctype>
#include <cstdio>

namespace cupsfilter {
namespace {

// Reads the header of a raw PGM at the start of `data`: width, height and
// the header's length. 0 when more bytes are needed, -1 when malformed.
int ParseHeader(const std::string& data, int* width, int* height, size_t* length) {
  size_t pos = 0;
  int values[3] = {0, 0, 0};
  if (data.size() < 2) return 0;
  if (data[0] != 'P' || data[1] != '5') return -1;
  pos = 2;
  for (int& value : values) {
    for (;;) {
      if (pos >= data.size()) return 0;
      if (data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
        continue;
      }
      if (!std::isspace(static_cast<unsigned char>(data[pos]))) break;
      ++pos;
    }
    if (!std::isdigit(static_cast<unsigned char>(data[pos]))) return -1;
    long v = 0;
    while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos]))) {
      v = v * 10 + (data[pos] - '0');
      if (v > 1000000) return -1;
      ++pos;
    }
    if (pos >= data.size()) return 0;
    value = static_cast<int>(v);
  }
  if (!std::isspace(static_cast<unsigned char>(data[pos]))) return -1;
  if (values[2] != 255 || values[0] <= 0 || values[1] <= 0) return -1;
  *width = values[0];
  *height = values[1];
  *length = pos + 1;
  return 1;
}

}  // namespace

bool PageStage::Feed(const char* data, size_t size, std::string* out) {
  buffer_.append(data, size);
  for (;;) {
    int width = 0, height = 0;
    size_t header = 0;
    const int got = ParseHeader(buffer_, &width, &height, &header);
    if (got < 0) return false;
    if (got == 0) return true;
    const size_t bytes = static_cast<size_t>(width) * height;
    if (buffer_.size() < header + bytes) return true;

    ++pagesRead_;
    GrayImage page;
    page.width = width;
    page.height = height;
    const auto pixels = buffer_.begin() + static_cast<long>(header);
    page.pixels.assign(pixels, pixels + static_cast<long>(bytes));
    const Placement placement = PlacePage(width, height, config_.label, config_.placement);
    if (!placement.label_sized && !told_) {
      told_ = true;
      char how[64];
      if (placement.scale == 1.0) {
        std::snprintf(how, sizeof how, "printed at 1:1, centred and cut");
      } else {
        std::snprintf(how, sizeof how, "scaled to %.1f %%, centred", placement.scale * 100);
      }
      message_("INFO: Page " + std::to_string(pagesRead_) + " is " + SizeText(PixelsToMm(width), PixelsToMm(height)) +
               ", not the label size " + SizeText(config_.label.width_mm, config_.label.length_mm) + " (" +
               config_.label_name + "): " + how);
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
    message_("PAGE: " + std::to_string(pagesRead_) + " " + std::to_string(config_.sheets_per_page));
    buffer_.erase(0, header + bytes);
  }
}

}  // namespace cupsfilter
