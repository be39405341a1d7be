// The tapes and tubes of a model as IPP media: one roll size per media item,
// the tape's width as sold by the label's length, as the PPD driver's paper
// sizes are. The edges the print head does not reach are the size's left
// and right margins, so its printable area is exactly the tape's dots,
// centred, as the PPD's ImageableArea has it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/model_table.h"
#include "imaging/page_units.h"

namespace printerapp {

inline constexpr int kDotsPerInch = labelimaging::kResolutionDpi;
// The resolution of the printers' high-resolution mode (the model table's
// Resolution item "360"): the same pixels, printed finer.
inline constexpr int kHighDotsPerInch = 360;
// The PWG class of the media names: metric sizes.
inline constexpr char kMediaClass[] = "om_";
// How far (hundredths of millimetres) a size's width may miss an item's
// and still print on it: 1 mm, as the CUPS filter allows.
inline constexpr int kWidthTolerance = 100;

// media-type keywords: the kind of media an item is.
inline constexpr char kMediaTypeTape[] = "labels-continuous";
inline constexpr char kMediaTypeTube[] = "heat-shrink-tube";

// A media item of the model table as an IPP media size.
struct MediaSize {
  std::string item;      // "tzS12mm"
  std::string pwg_name;  // "om_tzs12mm-50mm_12x50mm"
  int width = 0;         // hundredths of millimetres across: the width as sold
  int length = 0;        // hundredths of millimetres along
  int margin = 0;        // hundredths of millimetres left and right the head does not reach
  bool tube = false;     // a heat-shrink tube
};

// Hundredths of millimetres that give exactly `dots` at 180 dpi the way
// PWG raster headers are sized (width * dpi / 2540, rounded down).
int HundredthsForDots(int dots);

// The size of a built-in item at its default length; nullopt for an item
// the model table does not know.
std::optional<MediaSize> MediaSizeOf(std::string_view item);

// The size of an item at another length in hundredths of millimetres.
std::optional<MediaSize> MediaSizeOf(std::string_view item, int length);

// Every media item of the model, in the model table's order.
std::vector<MediaSize> ModelMedia(const labelimaging::ModelSpec& model);

// The item of a media size: the item its name carries, else the item of
// the kind asked for (tube or tape) whose width as sold is nearest to
// `width` and within kWidthTolerance; nullopt when the model has no such
// media.
std::optional<std::string> ItemOfMedia(const labelimaging::ModelSpec& model, std::string_view pwg_name, int width,
                                       bool tube_loaded);

// The margin every size of the model has at least: PAPPL 1.3.1 publishes
// one left and right margin for all sizes of a printer.
int SmallestMargin(const labelimaging::ModelSpec& model);

// The media-type keyword of an item's kind.
const char* MediaTypeOf(const MediaSize& size);

// Whether the model prints at kHighDotsPerInch too.
bool OffersHighResolution(const labelimaging::ModelSpec& model);

// Millimetres of a size in hundredths as a PWG size name writes them:
// "9.88", "9.5", "4".
std::string MillimetreText(int hundredths);

// Lines along the tape of a length in hundredths of millimetres.
int LinesOfLength(int length);

// The custom length range of a model's media, in hundredths of millimetres.
int MinCustomLength();
int MaxCustomLength();

}  // namespace printerapp
