// A print job's settings as IPP gives them (standard attributes and the
// vendor attributes of the printing defaults) turned into what the imaging
// core takes, the way labelfilter turns its rc file into them, so that the
// same settings print the same bytes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imaging/label_imaging.h"
#include "imaging/label_job.h"

namespace printerapp {

// Vendor attributes: IPP has no standard attribute for these.
inline constexpr std::string_view kHalftoneAttr = "halftone-method";   // keyword
inline constexpr std::string_view kBrightnessAttr = "label-brightness";  // integer -50..50, higher is lighter
inline constexpr std::string_view kContrastAttr = "label-contrast";      // integer -50..50
inline constexpr std::string_view kMarginAttr = "label-margin";          // integer millimetres 0..254
inline constexpr std::string_view kMirrorAttr = "mirror-image";          // boolean
inline constexpr std::string_view kTrimTapeAttr = "trim-tape";           // boolean

// halftone-method keywords, in the model table's order of the items.
inline constexpr std::string_view kHalftoneKeywords[] = {"error-diffusion", "threshold", "ordered-dither"};

// How the tape is cut: the printer's label mode, or a job's finishings.
using Cutting = labelimaging::Cutting;

// The keywords of label-mode the printer offers and their cutting.
Cutting CuttingOfLabelMode(std::string_view label_mode);

// The job's settings as every front end has them.
using JobOptions = labelimaging::JobSettings;

// The job's options from the vendor attributes (name, value as text), the
// cutting and the copies. Unknown names and values that do not parse leave
// the default; numbers are clamped to their ranges.
JobOptions MakeJobOptions(const std::vector<std::pair<std::string, std::string>>& vendor, Cutting cutting,
                          int copies, bool collate);

}  // namespace printerapp
