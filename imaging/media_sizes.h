// The tapes and tubes as PWG media sizes: the one naming every IPP front
// end shares (the printer application publishes these names, labelprint
// asks for them). A size is the width as sold by the label's length; the
// edges the print head does not reach are its left and right margins, so
// its printable area is exactly the tape's dots, centred, as the PPD
// driver's ImageableArea has it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "imaging/label_imaging.h"
#include "imaging/page_units.h"

namespace labelimaging {

// The PWG class of the media names: metric sizes.
inline constexpr char kMediaClass[] = "om_";

// media-type keywords: the kind of media an item is.
inline constexpr char kMediaTypeTape[] = "labels-continuous";
inline constexpr char kMediaTypeTube[] = "heat-shrink-tube";

// How far (hundredths of millimetres) a size's width may miss a tape's
// width as sold and still print on it: 1 mm, as the CUPS filter allows.
inline constexpr int kWidthTolerance = 100;

// A media item of the model table as a PWG media size.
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

// Millimetres of a size in hundredths as a PWG size name writes them:
// "9.88", "9.5", "4".
std::string MillimetreText(int hundredths);

// The beginning every size name of the item has, whatever its length:
// "om_tzs3-5mm-".
std::string MediaNamePrefix(std::string_view item);

// The size of a built-in item at its default length; nullopt for an item
// the model table does not know.
std::optional<MediaSize> MediaSizeOf(std::string_view item);

// The size of an item at another length in hundredths of millimetres.
std::optional<MediaSize> MediaSizeOf(std::string_view item, int length);

// The tape a size names: a PWG name of one of the sizes above, or a PPD
// page size (the item's own name, or a custom label format's
// "TzL_<tape>_..."); else the tape of the kind asked for (tube or tape)
// whose width as sold is nearest to `width` (hundredths of millimetres)
// and within kWidthTolerance. nullptr when no tape fits.
const Tape* TapeOfMedia(std::string_view name, int width, bool tube);

}  // namespace labelimaging
