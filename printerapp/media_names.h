// The tapes and tubes of a model as IPP media: one roll size per media item,
// named so that its size gives exactly the tape's printable dots across and
// the label's lines along at 180 dpi, which is the page the sheet writer
// takes. The same page the CUPS path gets from the PPD's paper sizes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/model_table.h"

namespace printerapp {

inline constexpr int kDotsPerInch = 180;
// The PWG class of the media names: metric sizes.
inline constexpr char kMediaClass[] = "om_";
// How far (hundredths of millimetres) a size's width may miss an item's
// and still print on it: 1 mm, as the CUPS filter allows.
inline constexpr int kWidthTolerance = 100;

// A media item of the model table as an IPP media size.
struct MediaSize {
  std::string item;      // "tzS12mm"
  std::string pwg_name;  // "om_tzs12mm-50mm_9.88x49.82mm"
  int width = 0;         // hundredths of millimetres across
  int length = 0;        // hundredths of millimetres along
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
std::vector<MediaSize> ModelMedia(const models::ModelSpec& model);

// The item of a media size: the item its name carries, else the item of
// the loaded kind (tube or tape) whose width is nearest to `width` and
// within kWidthTolerance; nullopt when the model has no such media.
std::optional<std::string> ItemOfMedia(const models::ModelSpec& model, std::string_view pwg_name, int width,
                                       bool tube_loaded);

// Millimetres of a size in hundredths as a PWG size name writes them:
// "9.88", "9.5", "4".
std::string MillimetreText(int hundredths);

// Lines along the tape of a length in hundredths of millimetres.
int LinesOfLength(int length);

// The custom length range of a model's media, in hundredths of millimetres.
int MinCustomLength();
int MaxCustomLength();

}  // namespace printerapp
