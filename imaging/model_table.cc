// Which items each tape model allows. The smaller models take narrower tapes
// only and have no automatic cutter; heat-shrink tubes and 360 dpi printing
// belong to the larger ones. Every model can print on 12 mm tape, the
// default media of a tape model.
#include "imaging/model_table.h"

#include <array>
#include <vector>

#include "imaging/label_imaging.h"
#include "imaging/page_units.h"

namespace labelimaging {
namespace {

using std::string_view;

// Tapes run continuously, so every item gets the same default length; the
// flat label has its own fixed size (21 mm across, 45 mm long).
constexpr int kTapeLengthMm = 50;

// Every tape of the imaging core's table is a media item of its own name;
// the flat label is printed as 16 mm across on the 18 mm tape's raster
// position, which the filter picks for a 112-dot page.
std::vector<MediaSpec> MakeMediaSpecs() {
  std::vector<MediaSpec> items;
  for (const labelimaging::Tape& tape : labelimaging::Tapes()) {
    items.push_back({tape.name, tape.printable_dots, kTapeLengthMm, tape.sold_width_mm,
                     tape.kind == labelimaging::TapeKind::kHeatShrinkTube});
  }
  items.push_back({"tzFL21x45mm", 112, 45, 21, false});
  return items;
}

const std::vector<MediaSpec>& MediaSpecs() {
  static const std::vector<MediaSpec> items = MakeMediaSpecs();
  return items;
}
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

constexpr ModelName kLw4100dx{"lw4100dx", ModelKind::kTape, "LW-4100DX", "lw4100"};
constexpr ModelName kLwv300{"lwv300", ModelKind::kTape, "LW-V300", "lwv300"};
constexpr ModelName kLwv350{"lwv350", ModelKind::kTape, "LW-V350", "lwv350"};
constexpr ModelName kLwv150a{"lwv150a", ModelKind::kTape, "LWV150A", "lwv150a"};
constexpr ModelName kLwv110ax{"lwv110ax", ModelKind::kTape, "LWV110ax", "lwv110ax"};
constexpr ModelName kLwv100{"lwv100", ModelKind::kTape, "LWV100", "lwv100"};
constexpr ModelName kLwe500{"lwe500", ModelKind::kTape, "LW-E500", "lwe500"};
constexpr ModelName kLw12s{"lw12s", ModelKind::kTape, "LW-12S", "lw12s"};

// No code is contained in another, so the order decides nothing today; it
// is kept as the programs have always searched.
constexpr ModelName kModelNames[] = {
    {"kd220", ModelKind::kKd220, "", "kd220"},
    {"kd250", ModelKind::kKd250, "", "kd250"},
    {"kd350ex", ModelKind::kKd350ex, "", "kd350ex"},
    kLw4100dx, kLwv300, kLwv350, kLwv150a, kLwv110ax, kLwv100, kLwe500, kLw12s,
};

constexpr ModelSpec TapeModel(const ModelName& name, std::span<const string_view> media,
                              std::span<const string_view> halftones, std::span<const string_view> resolutions,
                              std::span<const string_view> auto_cut) {
  return {name.code, name.display_name, media, halftones, resolutions, auto_cut};
}

const std::array<ModelSpec, 8> kModels{{
    TapeModel(kLw4100dx, kMediaLarge, kAllHalftones, kRes180And360, kCutter),
    TapeModel(kLwv300, kMediaV300, kAllHalftones, kRes180, kCutter),
    TapeModel(kLwv350, kMediaV350, kAllHalftones, kRes180, kCutter),
    TapeModel(kLwv150a, kMediaUpTo18, kAllHalftones, kRes180, kNoCutter),
    TapeModel(kLwv110ax, kMediaUpTo12, kAllHalftones, kRes180, kNoCutter),
    TapeModel(kLwv100, kMediaUpTo12, kAllHalftones, kRes180, kNoCutter),
    TapeModel(kLwe500, kMediaIndustrial, kAllHalftones, kRes180And360, kCutter),
    TapeModel(kLw12s, kMediaUpTo12, kAllHalftones, kRes180, kNoCutter),
}};

}  // namespace

std::span<const ModelName> AllModelNames() { return kModelNames; }

std::span<const ModelSpec> TapeModels() { return kModels; }

const ModelSpec* FindModel(string_view code) {
  for (const ModelSpec& model : kModels) {
    if (model.code == code) return &model;
  }
  return nullptr;
}

const MediaSpec* FindMediaSpec(string_view name) {
  for (const MediaSpec& media : MediaSpecs()) {
    if (media.name == name) return &media;
  }
  return nullptr;
}

int LengthDots(int length_mm) { return static_cast<int>(length_mm / kLabelMmPerInch * kDotsPerInch); }
int LengthDotsMm(double length_mm) { return static_cast<int>(length_mm / kLabelMmPerInch * kDotsPerInch + 1e-9); }
double LengthPoints(int length_mm) { return length_mm / kLabelMmPerInch * kPointsPerInch; }
double DotsPoints(int dots) { return kPointsPerInch * (dots / kDotsPerInch); }

}  // namespace labelimaging
