// IPP settings to the imaging core's settings.
#include "printerapp/job_options.h"

#include <charconv>

#include "imaging/model_table.h"

namespace printerapp {
namespace {

bool ParseInt(std::string_view text, int* value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

Cutting CuttingOfLabelMode(std::string_view label_mode) {
  if (label_mode == "cutter") return Cutting::kAutoCut;
  if (label_mode == "cutter-delayed") return Cutting::kChain;
  return Cutting::kNoCut;
}

JobOptions MakeJobOptions(const std::vector<std::pair<std::string, std::string>>& vendor, Cutting cutting,
                          int copies, bool collate) {
  JobOptions options;
  int brightness = 0;
  int margin_mm = 0;
  for (const auto& [name, value] : vendor) {
    int number = 0;
    if (name == kHalftoneAttr) {
      if (value == kHalftoneKeywords[1]) {
        options.halftone = labelimaging::HalftoneMethod::kThreshold;
      } else if (value == kHalftoneKeywords[2]) {
        options.halftone = labelimaging::HalftoneMethod::kOrderedDither;
      } else {
        options.halftone = labelimaging::HalftoneMethod::kErrorDiffusion;
      }
    } else if (name == kBrightnessAttr && ParseInt(value, &number)) {
      brightness = number;
    } else if (name == kContrastAttr && ParseInt(value, &number)) {
      options.contrast = Clamp(number, labelimaging::kContrastRange.min, labelimaging::kContrastRange.max);
    } else if (name == kMarginAttr && ParseInt(value, &number)) {
      margin_mm = Clamp(number, labelimaging::kMarginRange.min, labelimaging::kMarginRange.max);
    } else if (name == kMirrorAttr) {
      options.sheet.mirror = value == "true";
    } else if (name == kTrimTapeAttr) {
      options.trim_tape = value == "true";
    }
  }
  options.brightness = brightness;
  options.sheet.margin_dots = labelimaging::MarginDots(margin_mm);
  options.sheet.cutting = cutting;
  options.copies = copies < 1 ? 1 : copies;
  options.collate = collate;
  return options;
}

}  // namespace printerapp
