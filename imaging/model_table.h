// The tape printer models this driver set ships data files for: which items
// and ranges each model allows, and the size of every built-in media item on
// the page. The model data generator and its tests read this table; nothing
// else of a model's data is written by hand.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace labelimaging {

// The kinds of model a program may be named for; the values are the label
// format tools' model classes.
enum class ModelKind : int32_t { kKd220 = 0, kKd250 = 1, kKd350ex = 2, kTape = 3 };

// A model code a program of the driver set may carry in its name.
struct ModelName {
  std::string_view code;         // part of every file and program name
  ModelKind kind;
  std::string_view display_name;  // product name shown to users; "" for the kd-series
  // What the LPRng label format tool looks for in its own name (kept for
  // compatibility: "lw4100" names the lw4100dx there).
  std::string_view lprng_search;
};

// Every model code, the kd-series first, in the order the programs search
// their own names; the first code found anywhere in a name is its model.
std::span<const ModelName> AllModelNames();

struct NumericRangeMm {
  double min;
  double max;
};

// A built-in media item as a page: the printable width across the tape and
// the label length along it that a fresh installation offers.
struct MediaSpec {
  std::string_view name;   // Media item name of the option table
  int printable_dots;      // page width in dots
  int length_mm;           // default label length in millimetres
  double width_mm;         // the tape's (tube's, label's) real width across
  bool heat_shrink;        // a heat-shrink tube
};

// Label lengths a custom page size may have, in millimetres.
inline constexpr NumericRangeMm kCustomLengthMm{4.0, 1000.0};

// The maker of every model: the PPDs' Manufacturer, the first word of
// their and the printer application's make-and-model.
inline constexpr std::string_view kMakerName = "Vantrel";

// A tape model this driver set ships data files for.
struct ModelSpec {
  std::string_view code;         // as in AllModelNames()
  std::string_view display_name;                  // as in AllModelNames()
  std::span<const std::string_view> media;        // enabled Media items, option-table order
  std::span<const std::string_view> halftones;    // enabled Halftone items
  std::span<const std::string_view> resolutions;  // enabled Resolution items
  std::span<const std::string_view> auto_cut;     // enabled AutoTypeCut items
};

// Ranges of the numerical settings, the same for every model. They stay
// inside what the filter uses unclamped: Brightness and Contrast -50..50;
// Margin up to 254 mm (1800 dots; 0 and 1 mm print the 14-dot minimum).
struct NumericRange {
  std::string_view name;
  int min;
  int max;
};
inline constexpr NumericRange kCopiesRange{"Copies", 1, 99};
inline constexpr NumericRange kBrightnessRange{"Brightness", -50, 50};
inline constexpr NumericRange kContrastRange{"Contrast", -50, 50};
inline constexpr NumericRange kMarginRange{"Margin", 0, 254};

// The limits a printer (a queue of the CUPS filter, a printer of the
// printer application) sets its jobs, never a job itself: the most labels a
// job may print (copies included), and the most seconds the renderer may
// take for one page. A document that never ends ({showpage} loop) or never
// draws ({} loop, a content stream of gigabytes) fails with its reason.
inline constexpr NumericRange kLabelLimitRange{"LabelLimit", 1, 1000000};
inline constexpr int kDefaultLabelLimit = 10000;
inline constexpr NumericRange kPageTimeLimitRange{"PageTimeLimit", 1, 3600};
inline constexpr int kDefaultPageSeconds = 60;

// The media a fresh rc file selects and a PPD names as its default.
inline constexpr std::string_view kDefaultMedia = "tzS12mm";

// Every tape model, in the order the tools search program names.
std::span<const ModelSpec> TapeModels();

// The model with this code, or nullptr.
const ModelSpec* FindModel(std::string_view code);

// Page size of a media item, or nullptr for an item no model enables.
const MediaSpec* FindMediaSpec(std::string_view name);

// Label length in lines (dots along the tape) at 180 dpi, with the label
// format tools' millimetre divisor so that built-in and custom formats of
// the same length get the same number of lines.
int LengthDots(int length_mm);

// Label length in lines for a length in millimetres (custom page sizes).
int LengthDotsMm(double length_mm);

// Points (1/72 inch) for a length in millimetres and for a width in dots.
double LengthPoints(int length_mm);
double DotsPoints(int dots);

}  // namespace labelimaging
