// IPP settings to the imaging core's settings.
#include "printerapp/job_options.h"

#include <iterator>

namespace printerapp {
namespace {

// The halftone methods of the halftone-method keywords, in their order.
constexpr labelimaging::HalftoneMethod kHalftoneMethods[] = {labelimaging::HalftoneMethod::kErrorDiffusion,
                                                             labelimaging::HalftoneMethod::kThreshold,
                                                             labelimaging::HalftoneMethod::kOrderedDither};
// The keyword's position picks the method, so a keyword added without its method stops the build
// here.
static_assert(std::size(kHalftoneMethods) == std::size(kHalftoneKeywords));

}  // namespace

// Matches the whole keyword, case included; "tear-off" and unknown words alike give no cut.
Cutting CuttingOfLabelMode(std::string_view label_mode) {
  if (label_mode == "cutter") return Cutting::kAutoCut;
  if (label_mode == "cutter-delayed") return Cutting::kChain;
  return Cutting::kNoCut;
}

JobOptions MakeJobOptions(const VendorValues& vendor, Cutting cutting, int copies, bool collate) {
  JobOptions options;
  // The value indexes the table directly, so it must be a keyword's position from 0 to 2:
  // "threshold" is 1 and gives kThreshold.
  options.halftone = kHalftoneMethods[vendor[Vendor::kHalftone]];
  options.brightness = vendor[Vendor::kBrightness];
  options.contrast = vendor[Vendor::kContrast];
  const int margin_mm = vendor[Vendor::kMargin];
  options.sheet.mirror = vendor[Vendor::kMirror] != 0;
  options.trim_tape = vendor[Vendor::kTrimTape] != 0;
  // The attribute is in millimetres while the sheet is laid out in dots.
  options.sheet.margin_dots = labelimaging::MarginDots(margin_mm);
  options.sheet.cutting = cutting;
  // Zero or negative copies become one.
  options.copies = copies < 1 ? 1 : copies;
  options.collate = collate;
  options.max_labels = vendor[Vendor::kLabelLimit];
  return options;
}

}  // namespace printerapp
