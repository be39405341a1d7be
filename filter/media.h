// The printer's built-in media rows: where the printable dots of each tape
// sit in the 128-dot raster line, and what the printer is told about it.
#pragma once

#include <cstdint>

namespace labelfilter {

struct MediaInfo {
  char szName[32];
  uint8_t byKind;  // 0x00 tape, 0x11 heat-shrink tube
  uint16_t nSegmentDots;
  uint16_t nSegmentCount;
  uint16_t nLineOffset;
  uint16_t nLineBytes;
  uint8_t byTapeMm;
};

inline constexpr int kMediaRows = 13;
extern const MediaInfo MediaTable[kMediaRows];

// The row for a media name (nullptr: none), or by page width when the name
// has no row. Always gives a row of MediaTable.
const MediaInfo* FindMedia(const char* pszName, int nWidth);

}  // namespace labelfilter
