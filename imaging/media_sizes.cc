// Media items as PWG roll sizes.
#include "imaging/media_sizes.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "imaging/model_table.h"

namespace labelimaging {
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
  return (dots * 2540 + kResolutionDpi - 1) / kResolutionDpi;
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

std::string MediaNamePrefix(std::string_view item) { return kMediaClass + NamePart(item) + '-'; }

std::optional<MediaSize> MediaSizeOf(std::string_view item, int length) {
  const MediaSpec* media_item = FindMediaSpec(item);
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
  const MediaSpec* media_item = FindMediaSpec(item);
  if (media_item == nullptr) return std::nullopt;
  return MediaSizeOf(item, media_item->length_mm * 100);
}

const Tape* TapeOfMedia(std::string_view name, int width, bool tube) {
  for (const Tape& tape : Tapes()) {
    const std::string_view tape_name = tape.name;
    if (name == tape_name || name.starts_with(MediaNamePrefix(tape_name))) return &tape;
    if (name.starts_with("TzL_") && name.substr(4).starts_with(tape_name) && name.substr(4 + tape_name.size()).starts_with("_")) {
      return &tape;
    }
  }
  const Tape* best = nullptr;
  int best_miss = kWidthTolerance + 1;
  for (const Tape& tape : Tapes()) {
    if ((tape.kind == TapeKind::kHeatShrinkTube) != tube) continue;
    const int miss = std::abs(static_cast<int>(std::lround(tape.sold_width_mm * 100)) - width);
    if (miss < best_miss) {
      best = &tape;
      best_miss = miss;
    }
  }
  return best;
}

}  // namespace labelimaging
