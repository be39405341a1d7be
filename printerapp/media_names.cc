// Media items as IPP roll sizes.
#include "printerapp/media_names.h"

#include <cctype>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <string>

#include "imaging/page_label.h"

namespace printerapp {
namespace {

// An item as the name part of a PWG size name: lower case, and "-" for
// the decimal point, which the name part may not hold ("tzs3-5mm").
std::string NamePart(std::string_view item) {
  std::string part;
  for (char c : item) part += c == '.' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return part;
}

}  // namespace

int HundredthsForDots(int dots) {
  // The smallest size whose dots, rounded down, are `dots`.
  return (dots * 2540 + kDotsPerInch - 1) / kDotsPerInch;
}

std::string MillimetreText(int hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
  std::string result = text;
  // PWG size names write no trailing zeros and no bare decimal point.
  while (result.back() == '0') result.pop_back();
  if (result.back() == '.') result.pop_back();
  return result;
}

int LinesOfLength(int length) { return labelimaging::LinesOfHundredths(length); }

int MinCustomLength() { return labelimaging::MinCustomHundredths(); }
int MaxCustomLength() { return labelimaging::MaxCustomHundredths(); }

std::optional<MediaSize> MediaSizeOf(std::string_view item, int length) {
  const labelimaging::MediaSpec* media_item = labelimaging::FindMediaSpec(item);
  if (media_item == nullptr || length <= 0) return std::nullopt;
  MediaSize size;
  size.item = std::string(item);
  size.width = static_cast<int>(std::lround(media_item->width_mm * 100));
  size.length = length;
  size.margin = (size.width - HundredthsForDots(media_item->printable_dots)) / 2;
  size.tube = media_item->heat_shrink;
  char name[128];
  // PWG self-describing name: the item and its length name the size, the
  // dimensions are the page in millimetres, so the class is the metric one
  // ("om"; "oe" would call them inch sizes).
  std::snprintf(name, sizeof name, "%s%s-%dmm_%sx%smm", kMediaClass, NamePart(item).c_str(), (length + 50) / 100,
                MillimetreText(size.width).c_str(), MillimetreText(length).c_str());
  size.pwg_name = name;
  return size;
}

std::optional<MediaSize> MediaSizeOf(std::string_view item) {
  const labelimaging::MediaSpec* media_item = labelimaging::FindMediaSpec(item);
  if (media_item == nullptr) return std::nullopt;
  return MediaSizeOf(item, media_item->length_mm * 100);
}

std::vector<MediaSize> ModelMedia(const labelimaging::ModelSpec& model) {
  std::vector<MediaSize> sizes;
  for (std::string_view item : model.media) {
    if (std::optional<MediaSize> size = MediaSizeOf(item)) sizes.push_back(*size);
  }
  return sizes;
}

std::optional<std::string> ItemOfMedia(const labelimaging::ModelSpec& model, std::string_view pwg_name, int width,
                                       bool tube_loaded) {
  for (std::string_view item : model.media) {
    const std::string prefix = kMediaClass + NamePart(item) + '-';
    if (pwg_name.starts_with(prefix)) return std::string(item);
  }
  // A size without an item's name (a client's custom size) is the item of
  // the kind asked for nearest to it, as the CUPS filter snaps its custom
  // sizes: a tape and a tube are sold in the same widths, so the kind
  // decides between them.
  std::optional<std::string> best;
  int best_miss = kWidthTolerance + 1;
  for (std::string_view item : model.media) {
    const labelimaging::MediaSpec* media_item = labelimaging::FindMediaSpec(item);
    if (media_item == nullptr || media_item->heat_shrink != tube_loaded) continue;
    const int miss = std::abs(static_cast<int>(std::lround(media_item->width_mm * 100)) - width);
    if (miss < best_miss) {
      best = std::string(item);
      best_miss = miss;
    }
  }
  return best;
}

int SmallestMargin(const labelimaging::ModelSpec& model) {
  int smallest = -1;
  for (const MediaSize& size : ModelMedia(model)) {
    if (smallest < 0 || size.margin < smallest) smallest = size.margin;
  }
  return smallest < 0 ? 0 : smallest;
}

bool OffersHighResolution(const labelimaging::ModelSpec& model) {
  for (std::string_view resolution : model.resolutions) {
    if (resolution == std::to_string(kHighDotsPerInch)) return true;
  }
  return false;
}

const char* MediaTypeOf(const MediaSize& size) { return size.tube ? kMediaTypeTube : kMediaTypeTape; }

}  // namespace printerapp
