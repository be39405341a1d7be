// Which items each tape model allows. The smaller models take narrower tapes
// only and have no automatic cutter; heat-shrink tubes and 360 dpi printing
// belong to the larger ones. Every model can print on 12 mm tape, the
// default media of a tape model.
#include "models/model_table.h"

#include <array>

#include "common/label_units.h"

namespace models {
namespace {

using std::string_view;

// Tapes run continuously, so every item gets the same default length; the
// flat label has its own fixed size (21 mm across, 45 mm long).
constexpr int kTapeLengthMm = 50;

constexpr std::array<MediaSpec, 12> kMediaSpecs{{
    {"tzS3.5mm", 24, kTapeLengthMm, 3.5, false},
    {"tzS6mm", 32, kTapeLengthMm, 6, false},
    {"tzS9mm", 50, kTapeLengthMm, 9, false},
    {"tzS12mm", 70, kTapeLengthMm, 12, false},
    {"tzS18mm", 112, kTapeLengthMm, 18, false},
    {"tzS24mm", 128, kTapeLengthMm, 24, false},
    {"tzHS6mm", 28, kTapeLengthMm, 6, true},
    {"tzHS9mm", 48, kTapeLengthMm, 9, true},
    {"tzHS12mm", 66, kTapeLengthMm, 12, true},
    {"tzHS18mm", 106, kTapeLengthMm, 18, true},
    {"tzHS24mm", 128, kTapeLengthMm, 24, true},
    // 16 mm printable across the label, as on 18 mm tape, whose raster
    // position the filter picks for a 112-dot page.
    {"tzFL21x45mm", 112, 45, 21, false},
}};

constexpr string_view kMediaLarge[] = {"tzS3.5mm", "tzS6mm",  "tzS9mm",   "tzS12mm",  "tzS18mm",    "tzS24mm",
                                       "tzHS6mm",  "tzHS9mm", "tzHS12mm", "tzHS18mm", "tzHS24mm", "tzFL21x45mm"};
constexpr string_view kMediaIndustrial[] = {"tzS3.5mm", "tzS6mm",  "tzS9mm",   "tzS12mm",  "tzS18mm", "tzS24mm",
                                            "tzHS6mm",  "tzHS9mm", "tzHS12mm", "tzHS18mm", "tzHS24mm"};
constexpr string_view kMediaV350[] = {"tzS3.5mm", "tzS6mm",  "tzS9mm",   "tzS12mm", "tzS18mm",
                                      "tzS24mm",  "tzHS6mm", "tzHS9mm", "tzHS12mm", "tzHS18mm"};
constexpr string_view kMediaV300[] = {"tzS3.5mm", "tzS6mm",  "tzS9mm",  "tzS12mm",
                                      "tzS18mm",  "tzHS6mm", "tzHS9mm", "tzHS12mm"};
constexpr string_view kMediaUpTo18[] = {"tzS3.5mm", "tzS6mm", "tzS9mm", "tzS12mm", "tzS18mm"};
constexpr string_view kMediaUpTo12[] = {"tzS3.5mm", "tzS6mm", "tzS9mm", "tzS12mm"};

constexpr string_view kAllHalftones[] = {"ErrorDiffusion", "Binary", "Dither"};
constexpr string_view kRes180[] = {"180"};
constexpr string_view kRes180And360[] = {"180", "360"};
constexpr string_view kCutter[] = {"OFF", "ON"};
constexpr string_view kNoCutter[] = {"OFF"};

const std::array<ModelSpec, 8> kModels{{
    {"lw4100dx", "LW-4100DX", kMediaLarge, kAllHalftones, kRes180And360, kCutter},
    {"lwv300", "LW-V300", kMediaV300, kAllHalftones, kRes180, kCutter},
    {"lwv350", "LW-V350", kMediaV350, kAllHalftones, kRes180, kCutter},
    {"lwv150a", "LWV150A", kMediaUpTo18, kAllHalftones, kRes180, kNoCutter},
    {"lwv110ax", "LWV110ax", kMediaUpTo12, kAllHalftones, kRes180, kNoCutter},
    {"lwv100", "LWV100", kMediaUpTo12, kAllHalftones, kRes180, kNoCutter},
    {"lwe500", "LW-E500", kMediaIndustrial, kAllHalftones, kRes180And360, kCutter},
    {"lw12s", "LW-12S", kMediaUpTo12, kAllHalftones, kRes180, kNoCutter},
}};

constexpr double kMmPerInch = labelunits::kLabelMmPerInch;

}  // namespace

std::span<const ModelSpec> TapeModels() { return kModels; }

const ModelSpec* FindModel(string_view code) {
  for (const ModelSpec& model : kModels) {
    if (model.code == code) return &model;
  }
  return nullptr;
}

const MediaSpec* FindMediaSpec(string_view name) {
  for (const MediaSpec& media : kMediaSpecs) {
    if (media.name == name) return &media;
  }
  return nullptr;
}

int LengthDots(int nLengthMm) { return static_cast<int>(nLengthMm / kMmPerInch * 180.0); }
int LengthDotsMm(double lengthMm) { return static_cast<int>(lengthMm / kMmPerInch * 180.0 + 1e-9); }
double LengthPoints(int nLengthMm) { return nLengthMm / kMmPerInch * 72.0; }
double DotsPoints(int nDots) { return 72.0 * (nDots / 180.0); }

}  // namespace models
