// The built-in media rows and their lookup.
#include "filter/media.h"

#include <cstring>

namespace labelfilter {

// Maps a media name or a page width to a row of the table. Names are tried first, exact or carried
// inside a label identifier, and the width decides when none fits. The first six rows ascend in
// width up to the full 128 dots, so their order matters.
const MediaInfo MediaTable[kMediaRows] = {
    {"tzS3.5mm", 0x00, 24, 1, 52, 16, 4},   {"tzS6mm", 0x00, 32, 1, 48, 16, 6},
    {"tzS9mm", 0x00, 50, 1, 39, 16, 9},     {"tzS12mm", 0x00, 70, 1, 29, 16, 12},
    {"tzS18mm", 0x00, 112, 1, 8, 16, 18},   {"tzS24mm", 0x00, 128, 1, 0, 16, 24},
    {"tzHS6mm", 0x11, 28, 1, 50, 16, 6},    {"tzHS9mm", 0x11, 48, 1, 40, 16, 9},
    {"tzHS12mm", 0x11, 66, 1, 31, 16, 12},  {"tzHS18mm", 0x11, 106, 1, 11, 16, 18},
    {"tzHS24mm", 0x11, 128, 1, 0, 16, 24},  {"", 0x00, 0, 0, 0, 0, 0},
    {"", 0x00, 0, 0, 0, 0, 0},
};

namespace {

// Leaves out the rows with an empty name, which would match the identifier "TzL__".
constexpr int kNamedRows = 11;
constexpr int kFallbackRow = 6;

// A custom label format's identifier carries its tape as "TzL_<name>_".
bool CarriesTape(const char* pszName, const char* pszTape) {
  if (std::strncmp(pszName, "TzL_", 4) != 0) return false;
  const size_t len = std::strlen(pszTape);
  return std::strncmp(pszName + 4, pszTape, len) == 0 && pszName[4 + len] == '_';
}

}  // namespace

const MediaInfo* FindMedia(const char* pszName, int nWidth) {
  if (pszName != nullptr) {
    for (int i = 0; i < kMediaRows; ++i) {
      const MediaInfo& row = MediaTable[i];
      if (std::strcmp(pszName, row.szName) == 0) return &row;
      if (i < kNamedRows && CarriesTape(pszName, row.szName)) return &row;
    }
  }
  // Takes the first row wide enough: 25 dots pass over 24 and get 32; 129 fits none and gets row
  // 6.
  for (int i = 0; i < 12; ++i) {
    const MediaInfo& row = MediaTable[i];
    if (static_cast<int>(row.nSegmentDots) * row.nSegmentCount >= nWidth) return &row;
  }
  return &MediaTable[kFallbackRow];
}

}  // namespace labelfilter
