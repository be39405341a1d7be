// The printable areas of the tapes of the printer family.
#include "imaging/tape_layout.h"

#include <array>

namespace labelimaging {
namespace {

// Finds where a tape's printable dots lie in the raster line: FindTapeLayout scans kTapeRows for
// the media kind and width and copies out the layout, or returns false and leaves the output
// untouched.
struct TapeRow {
  MediaKind kind;
  uint8_t tape_mm;
  TapeLayout layout;
};

// The areas are centred on the 128 dots: 2 * 29 + 70 = 128 for 12 mm tape.
constexpr std::array<TapeRow, 11> kTapeRows{{
    {MediaKind::kTape, 4, {"3.5 mm", 52, 24}},
    {MediaKind::kTape, 6, {"6 mm", 48, 32}},
    {MediaKind::kTape, 9, {"9 mm", 39, 50}},
    {MediaKind::kTape, 12, {"12 mm", 29, 70}},
    {MediaKind::kTape, 18, {"18 mm", 8, 112}},
    {MediaKind::kTape, 24, {"24 mm", 0, 128}},
    {MediaKind::kHeatShrinkTube, 6, {"6 mm", 50, 28}},
    {MediaKind::kHeatShrinkTube, 9, {"9 mm", 40, 48}},
    {MediaKind::kHeatShrinkTube, 12, {"12 mm", 31, 66}},
    {MediaKind::kHeatShrinkTube, 18, {"18 mm", 11, 106}},
    {MediaKind::kHeatShrinkTube, 24, {"24 mm", 0, 128}},
}};

}  // namespace

bool FindTapeLayout(uint8_t kind, uint8_t tape_mm, TapeLayout* layout) {
  // The enum has a fixed byte type, so an unknown kind such as 0x05 survives the cast and is
  // refused below.
  MediaKind wanted = static_cast<MediaKind>(kind);
  if (wanted == MediaKind::kHighResolution) wanted = MediaKind::kTape;
  else if (wanted != MediaKind::kTape && wanted != MediaKind::kHeatShrinkTube) return false;
  for (const TapeRow& row : kTapeRows) {
    if (row.kind == wanted && row.tape_mm == tape_mm) {
      *layout = row.layout;
      return true;
    }
  }
  return false;
}

}  // namespace labelimaging
