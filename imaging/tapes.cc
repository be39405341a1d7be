// The tape table, page geometry and margin of label_imaging.h.
#include "imaging/tapes.h"

#include <cstring>

#include "imaging/page_units.h"

namespace labelimaging {
namespace {

constexpr Tape kTapes[] = {
    {"tzS3.5mm", TapeKind::kTape, 4, 24, 52, 3.5},
    {"tzS6mm", TapeKind::kTape, 6, 32, 48, 6},
    {"tzS9mm", TapeKind::kTape, 9, 50, 39, 9},
    {"tzS12mm", TapeKind::kTape, 12, 70, 29, 12},
    {"tzS18mm", TapeKind::kTape, 18, 112, 8, 18},
    {"tzS24mm", TapeKind::kTape, 24, 128, 0, 24},
    {"tzHS6mm", TapeKind::kHeatShrinkTube, 6, 28, 50, 6},
    {"tzHS9mm", TapeKind::kHeatShrinkTube, 9, 48, 40, 9},
    {"tzHS12mm", TapeKind::kHeatShrinkTube, 12, 66, 31, 12},
    {"tzHS18mm", TapeKind::kHeatShrinkTube, 18, 106, 11, 18},
    {"tzHS24mm", TapeKind::kHeatShrinkTube, 24, 128, 0, 24},
};

// A page too wide for every tape is printed on this one (kept for
// compatibility: not the widest tape).
constexpr int kTooWideTape = 6;

// A custom label format's identifier carries its tape as "TzL_<name>_".
bool CarriesTape(const char* name, const char* tape) {
  if (std::strncmp(name, "TzL_", 4) != 0) return false;
  const size_t len = std::strlen(tape);
  return std::strncmp(name + 4, tape, len) == 0 && name[4 + len] == '_';
}

}  // namespace

const Tape kNoTape = {"", TapeKind::kTape, 0, 0, 0, 0};

std::span<const Tape> Tapes() { return kTapes; }

const Tape* FindTape(std::string_view name) {
  for (const Tape& tape : kTapes) {
    if (name == tape.name) return &tape;
  }
  return nullptr;
}

const Tape* FindTapeForPage(const char* name, int width) {
  if (name != nullptr) {
    for (const Tape& tape : kTapes) {
      if (std::strcmp(name, tape.name) == 0 || CarriesTape(name, tape.name)) return &tape;
    }
    // The driver's table ended in blank rows, which an empty name matched
    // (kept for compatibility).
    if (*name == '\0') return &kNoTape;
  }
  // The driver's width scan also looked at the first blank row (12 rows of
  // 13); it never got there, since the narrowest tape takes every width a
  // blank row would, so only the tapes are scanned.
  for (const Tape& tape : kTapes) {
    if (static_cast<int>(tape.printable_dots) >= width) return &tape;
  }
  return &kTapes[kTooWideTape];
}

int MarginDots(double mm) {
  const double dots = kDotsPerInch * mm / kMmPerInch + 0.5;
  int margin = static_cast<int>(dots);
  if (margin <= 13) margin = 14;
  if (margin > 1800) margin = 1800;
  return margin;
}

}  // namespace labelimaging
