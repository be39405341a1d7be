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

#include "imaging/media_sizes.h"
#include "imaging/model_table.h"
#include "imaging/page_units.h"

namespace printerapp {

inline constexpr int kDotsPerInch = labelimaging::kResolutionDpi;
// The resolution of the printers' high-resolution mode (the model table's
// Resolution item "360"): the same pixels, printed finer.
inline constexpr int kHighDotsPerInch = 360;
// The PWG naming of the sizes is the imaging layer's, shared with labelprint.
using labelimaging::HundredthsForDots;
using labelimaging::kMediaClass;
using labelimaging::kMediaTypeTape;
using labelimaging::kMediaTypeTube;
using labelimaging::kWidthTolerance;
using labelimaging::MediaSize;
using labelimaging::MediaSizeOf;
using labelimaging::MillimetreText;

// Every media item of the model, in the model table's order.
std::vector<MediaSize> ModelMedia(const labelimaging::ModelSpec& model);

// The item of a media size: the item its name carries, else the item of
// the kind asked for (tube or tape) whose width as sold is nearest to
// `width` and within kWidthTolerance; nullopt when the model has no such
// media.
std::optional<std::string> ItemOfMedia(const labelimaging::ModelSpec& model, std::string_view pwg_name, int width,
                                       bool tube_loaded);

// Whether tube is loaded: the ready media's media-type says so, else the
// kind of the item its name carries.
bool TubeLoaded(const labelimaging::ModelSpec& model, std::string_view ready_name, int ready_width,
                std::string_view ready_type);

// The margin every size of the model has at least: PAPPL 1.3.1 publishes
// one left and right margin for all sizes of a printer.
int SmallestMargin(const labelimaging::ModelSpec& model);

// The media-type keyword of an item's kind.
const char* MediaTypeOf(const MediaSize& size);

// Whether the model prints at kHighDotsPerInch too.
bool OffersHighResolution(const labelimaging::ModelSpec& model);

// Lines along the tape of a length in hundredths of millimetres.
int LinesOfLength(int length);

// The custom length range of a model's media, in hundredths of millimetres.
int MinCustomLength();
int MaxCustomLength();

}  // namespace printerapp
