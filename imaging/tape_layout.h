// Where the printable area of each tape sits inside the 128-dot raster line,
// looked up by what the command part tells the printer: media kind and tape
// width in millimetres.
#pragma once

#include <cstdint>
#include <string_view>

namespace labelimaging {

// Media kind byte of the ESC i c command.
enum class MediaKind : uint8_t {
  kTape = 0x00,
  kHeatShrinkTube = 0x11,
  // Sent instead of the real kind when the resolution is not 180 dpi.
  kHighResolution = 0x09,
};

struct TapeLayout {
  std::string_view width_text;  // "3.5 mm" for the tape announced as 4 mm
  int first_dot = 0;            // first printable dot of the raster line
  int printable_dots = 0;
};

// Gives false when the printer family has no such tape. At high resolution
// the stream no longer says whether tape or tube is loaded; the standard
// tape's area is taken then, as it covers the tube's area of the same width.
[[nodiscard]] bool FindTapeLayout(uint8_t kind, uint8_t tape_mm, TapeLayout* layout);

}  // namespace labelimaging
