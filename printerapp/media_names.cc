// Media items as IPP roll sizes.
#include "printerapp/media_names.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "imaging/page_label.h"

namespace printerapp {

int LinesOfLength(int length) { return labelimaging::LinesOfHundredths(length); }

int MinCustomLength() { return labelimaging::MinCustomHundredths(); }
int MaxCustomLength() { return labelimaging::MaxCustomHundredths(); }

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
    if (pwg_name.starts_with(labelimaging::MediaNamePrefix(item))) return std::string(item);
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

bool TubeLoaded(const labelimaging::ModelSpec& model, std::string_view ready_name, int ready_width,
                std::string_view ready_type) {
  if (ready_type == kMediaTypeTube) return true;
  const std::optional<std::string> named = ItemOfMedia(model, ready_name, ready_width, false);
  const labelimaging::MediaSpec* named_media = named ? labelimaging::FindMediaSpec(*named) : nullptr;
  return named_media != nullptr && named_media->heat_shrink;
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
