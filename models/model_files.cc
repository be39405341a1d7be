// Writes the data files of a tape model from the model table and the
// settings store's option table, so that item names, defaults and labels are
// never copied by hand.
#include "models/model_files.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "common/option_table.h"
#include "imaging/page_units.h"

namespace models {
using labelimaging::DotsPoints;
using labelimaging::FindMediaSpec;
using labelimaging::LengthDots;
using labelimaging::LengthPoints;
using labelimaging::MediaSpec;
using labelimaging::ModelName;
using labelimaging::ModelSpec;
using labelimaging::NumericRange;
using labelimaging::kBrightnessRange;
using labelimaging::kContrastRange;
using labelimaging::kCopiesRange;
using labelimaging::kCustomLengthMm;
using labelimaging::kDefaultMedia;
using labelimaging::kMarginRange;

namespace {

using tzstore::Param;
using tzstore::RcInfo;

const RcInfo& BuiltInTable() {
  static const RcInfo table = [] {
    RcInfo info;
    tzstore::InitRcInfo(&info);
    return info;
  }();
  return table;
}

const Param& ParamAt(int param) { return BuiltInTable().param_list[param]; }

bool IsSelection(int param) {
  tzstore::ParamType type = tzstore::GetParamType(param, &BuiltInTable());
  return type == tzstore::ParamType::kList || type == tzstore::ParamType::kList2;
}

// Default item name of a selection, as a fresh rc file holds it.
std::string_view DefaultItem(int param) {
  if (param == tzstore::kParamMedia) return kDefaultMedia;
  const Param& p = ParamAt(param);
  return p.items[p.index];
}

std::string_view MediaLabel(std::string_view item) {
  const Param& p = ParamAt(tzstore::kParamMedia);
  for (int k = 0; k < p.item_count; ++k) {
    if (item == p.items[k]) return p.labels[k];
  }
  return item;
}

std::string Format(const char* format, double a, double b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// --- PPD ---------------------------------------------------------------------

// A PPD choice: keyword and the text a dialog shows.
struct Choice {
  std::string keyword;
  std::string text;
};

struct PpdOption {
  std::string_view keyword;
  std::string_view text;
  std::vector<Choice> choices;
  std::string default_choice;
};

std::string ItemText(std::string_view item) {
  static constexpr std::array<std::array<std::string_view, 2>, 6> kTexts{{
      {"OFF", "Off"},
      {"ON", "On"},
      {"ErrorDiffusion", "Error Diffusion"},
      {"180dpi", "180 dpi"},
      {"360dpi", "360 dpi"},
      {"720dpi", "720 dpi"},
  }};
  for (const auto& [name, text] : kTexts) {
    if (name == item) return std::string(text);
  }
  return std::string(item);
}

// A PPD choice keyword for a setting's item: the item name itself, except
// that PPD resolutions carry their unit ("180dpi" for "180").
std::string ChoiceKeyword(int param, std::string_view item) {
  std::string keyword(item);
  if (param == tzstore::kParamResolution) keyword += "dpi";
  return keyword;
}

PpdOption SelectionOption(const ModelSpec& model, int param, std::string_view text) {
  PpdOption option{ParamAt(param).name, text, {}, ChoiceKeyword(param, DefaultItem(param))};
  for (std::string_view item : EnabledItems(model, param)) {
    std::string keyword = ChoiceKeyword(param, item);
    option.choices.push_back({keyword, ItemText(keyword)});
  }
  return option;
}

PpdOption NumericOption(int param, std::string_view text, std::span<const int> values, std::string_view unit) {
  PpdOption option{ParamAt(param).name, text, {}, std::to_string(ParamAt(param).value)};
  const NumericRange* range = RangeOf(param);
  for (int v : values) {
    if (v < range->min || v > range->max) continue;
    std::string keyword = std::to_string(v);
    option.choices.push_back({keyword, keyword + std::string(unit)});
  }
  return option;
}

constexpr int kToneSteps[] = {-50, -40, -30, -20, -10, 0, 10, 20, 30, 40, 50};
constexpr int kMarginSteps[] = {0, 2, 3, 5, 10, 15, 20, 30, 50};

std::vector<PpdOption> PpdOptions(const ModelSpec& model) {
  using namespace tzstore;
  return {
      SelectionOption(model, kParamHalftone, "Halftone"),
      NumericOption(kParamBrightness, "Brightness", kToneSteps, ""),
      NumericOption(kParamContrast, "Contrast", kToneSteps, ""),
      SelectionOption(model, kParamResolution, "Resolution"),
      SelectionOption(model, kParamAutoTypeCut, "Auto Cut"),
      SelectionOption(model, kParamNoCut, "No Cut"),
      SelectionOption(model, kParamChain, "Chain Printing"),
      SelectionOption(model, kParamMirror, "Mirror Printing"),
      SelectionOption(model, kParamTrimTape, "Trim Tape"),
      NumericOption(kParamMargin, "Margin", kMarginSteps, " mm"),
      SelectionOption(model, kParamCollate, "Collate"),
  };
}

// The queue's limits (model_table.h): options of the queue, set by its
// administrator (lpadmin -o LabelLimit=1000); the filter takes the PPD's
// default and never a job's own value.
PpdOption LimitOption(const NumericRange& range, std::string_view text, int default_value,
                      std::span<const int> values, std::string_view unit) {
  PpdOption option{range.name, text, {}, std::to_string(default_value)};
  for (int v : values) option.choices.push_back({std::to_string(v), std::to_string(v) + std::string(unit)});
  return option;
}

constexpr int kLabelLimitSteps[] = {100, 1000, 10000, 100000, 1000000};
constexpr int kPageTimeSteps[] = {10, 30, 60, 120, 300, 600, 3600};

std::vector<PpdOption> QueueLimitOptions() {
  return {
      LimitOption(labelimaging::kLabelLimitRange, "Most labels a job may print", labelimaging::kDefaultLabelLimit,
                  kLabelLimitSteps, " labels"),
      LimitOption(labelimaging::kPageTimeLimitRange, "Longest time a page may take to draw",
                  labelimaging::kDefaultPageSeconds, kPageTimeSteps, " s"),
  };
}

void AppendOption(std::string& ppd, const PpdOption& option, int order) {
  const std::string key(option.keyword);
  ppd += "\n*OpenUI *" + key + "/" + std::string(option.text) + ": PickOne\n";
  ppd += "*OrderDependency: " + std::to_string(order) + " AnySetup *" + key + "\n";
  ppd += "*Default" + key + ": " + option.default_choice + "\n";
  for (const Choice& choice : option.choices) {
    ppd += "*" + key + " " + choice.keyword + "/" + choice.text + ": \"\"\n";
  }
  ppd += "*CloseUI: *" + key + "\n";
}

// The page of a media item, in points: the tape's real width across by the
// label length along (what a document of the label's size measures).
double PaperWidthPoints(const MediaSpec& media) { return media.width_mm / labelimaging::kMmPerInch * labelimaging::kPointsPerInch; }
double PaperLengthPoints(const MediaSpec& media) { return media.length_mm / labelimaging::kMmPerInch * labelimaging::kPointsPerInch; }

std::string PaperSize(const MediaSpec& media) {
  return Format("%.2f %.2f", PaperWidthPoints(media), PaperLengthPoints(media));
}

// Exactly the printable dots and lines, centred on the page.
std::string ImageableArea(const MediaSpec& media) {
  const double width = PaperWidthPoints(media), length = PaperLengthPoints(media);
  const double dots = DotsPoints(media.printable_dots), lines = DotsPoints(LengthDots(media.length_mm));
  const double left = (width - dots) / 2, bottom = (length - lines) / 2;
  return Format("%.2f %.2f ", left, bottom) + Format("%.2f %.2f", left + dots, bottom + lines);
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

std::vector<std::string_view> EnabledItems(const ModelSpec& model, int param) {
  using namespace tzstore;
  auto copy = [](std::span<const std::string_view> items) {
    return std::vector<std::string_view>(items.begin(), items.end());
  };
  switch (param) {
    case kParamMedia:
      return copy(model.media);
    case kParamHalftone:
      return copy(model.halftones);
    case kParamResolution:
      return copy(model.resolutions);
    case kParamAutoTypeCut:
      return copy(model.auto_cut);
    default:
      break;
  }
  std::vector<std::string_view> items;
  if (!IsSelection(param)) return items;
  const Param& p = ParamAt(param);
  for (int k = 0; k < p.item_count; ++k) items.emplace_back(p.items[k]);
  return items;
}

const NumericRange* RangeOf(int param) {
  using namespace tzstore;
  switch (param) {
    case kParamCopies:
      return &kCopiesRange;
    case kParamBrightness:
      return &kBrightnessRange;
    case kParamContrast:
      return &kContrastRange;
    case kParamMargin:
      return &kMarginRange;
    default:
      return nullptr;
  }
}

std::string FuncFileText(const ModelSpec& model) {
  std::string text = "# " + std::string(model.display_name) + " (" + std::string(model.code) +
                     "): the items and ranges labelsettings allows.\n"
                     // The label format tools enter a format after every line naming the
                     // custom format section, so this comment must not name it.
                     "# The label format tools list custom formats in the last section.\n"
                     "[SelectionItem]\n";
  for (int i = 0; i < tzstore::kParamCount; ++i) {
    text += ParamAt(i).name;
    text += '=';
    if (const NumericRange* range = RangeOf(i)) {
      text += "{\"" + std::to_string(range->min) + "~" + std::to_string(range->max) + "\"}";
    } else {
      text += '{';
      std::vector<std::string_view> items = EnabledItems(model, i);
      for (size_t k = 0; k < items.size(); ++k) {
        if (k > 0) text += ',';
        text += items[k];
      }
      text += '}';
    }
    text += '\n';
  }
  text += "\n[CustomTape]\n";
  return text;
}

std::string RcFileText(const ModelSpec& model) {
  std::string text = "[" + std::string(model.code) + "]\n";
  for (int i = 0; i < tzstore::kParamCount; ++i) {
    text += ParamAt(i).name;
    text += '=';
    if (IsSelection(i)) {
      text += DefaultItem(i);
    } else {
      text += std::to_string(ParamAt(i).value);
    }
    text += '\n';
  }
  return text;
}

std::string PaperInfText(const ModelSpec& model) {
  std::string text;
  for (std::string_view item : model.media) {
    const MediaSpec* media = FindMediaSpec(item);
    if (media == nullptr) continue;
    text += std::string(item) + ":\t" + std::to_string(media->printable_dots) + "\t" +
            std::to_string(LengthDots(media->length_mm)) + "\n";
  }
  return text;
}

std::string ImagingAreaText(const ModelSpec& model) {
  std::string text;
  for (std::string_view item : model.media) {
    const MediaSpec* media = FindMediaSpec(item);
    if (media == nullptr) continue;
    text += std::string(item) + ":\t0.00\t0.00\t" +
            Format("%.2f\t%.2f", DotsPoints(media->printable_dots), LengthPoints(media->length_mm)) + "\n";
  }
  return text;
}

namespace {

// The PPD's opening: identification, device and filter lines.
std::string PpdHeader(const ModelSpec& model) {
  const std::string code(model.code);
  const std::string name = std::string(labelimaging::kMakerName) + " " + std::string(model.display_name);
  std::string ppd;
  ppd += "*PPD-Adobe: \"4.3\"\n";
  ppd += "*% " + name + " tape label printer, 128 dots at 180 dpi.\n";
  ppd += "*% Page sizes are the model's built-in media; the label format tools add\n";
  ppd += "*% custom formats to a queue's copy of this file.\n";
  ppd += "*FormatVersion: \"4.3\"\n";
  ppd += "*FileVersion: \"1.0\"\n";
  ppd += "*LanguageVersion: English\n";
  ppd += "*LanguageEncoding: ISOLatin1\n";
  ppd += "*PCFileName: \"" + UpperCase(code) + ".PPD\"\n";
  ppd += "*Manufacturer: \"" + std::string(labelimaging::kMakerName) + "\"\n";
  ppd += "*Product: \"(" + std::string(model.display_name) + ")\"\n";
  ppd += "*ModelName: \"" + name + "\"\n";
  ppd += "*ShortNickName: \"" + name + "\"\n";
  ppd += "*NickName: \"" + name + " label printer\"\n";
  ppd += "*PSVersion: \"(3010.000) 0\"\n";
  ppd += "*LanguageLevel: \"3\"\n";
  ppd += "*ColorDevice: False\n";
  ppd += "*DefaultColorSpace: Gray\n";
  ppd += "*FileSystem: False\n";
  ppd += "*Throughput: \"1\"\n";
  // pdftopdf turns a landscape page onto the label's portrait page this way,
  // so that its left edge comes first, as the filter's placement rule has it.
  ppd += "*LandscapeOrientation: Minus90\n";
  ppd += "*TTRasterizer: Type42\n";
  ppd += "*cupsVersion: 2.4\n";
  // The filter prints copies itself; pdftopdf leaves them to it.
  ppd += "*cupsManualCopies: False\n";
  ppd += "*LabelModelCode: \"" + code + "\"\n";
  // CUPS hands a PDF straight to labelcupsfilter, which chooses, orders,
  // turns and scales its pages itself: the direct line costs less than the
  // route through cups-filters' pdftopdf (66), whose pass over the document
  // and transparency groups cost more than drawing the labels. Documents
  // that reach the filter as application/vnd.cups-pdf (images through
  // imagetopdf) still come.
  ppd += "*cupsFilter2: \"application/vnd.cups-pdf application/vnd.vantrel-label 0 labelcupsfilter\"\n";
  ppd += "*cupsFilter2: \"application/pdf application/vnd.vantrel-label 0 labelcupsfilter\"\n";

  return ppd;
}

// The PostScript a page size or region choice runs: the media's paper size
// without an imaging box.
std::string SetPageDevice(const MediaSpec& media) {
  return "<</PageSize[" + PaperSize(media) + "]/ImagingBBox null>>setpagedevice";
}

// One "*KEYWORD item/label: \"value\"" line per built-in medium of the model,
// in the model's order; every media keyword of the PPD lists the same media.
std::string MediaLines(const ModelSpec& model, std::string_view keyword, std::string (*value)(const MediaSpec&)) {
  std::string lines;
  for (std::string_view item : model.media) {
    const MediaSpec* media = FindMediaSpec(item);
    if (media == nullptr) continue;
    lines += "*" + std::string(keyword) + " " + std::string(item) + "/" + std::string(MediaLabel(item)) + ": \"" +
             value(*media) + "\"\n";
  }
  return lines;
}

// The page sizes: the built-in media, custom sizes, page regions, imageable
// areas and paper dimensions.
std::string PpdSizes(const ModelSpec& model) {
  const std::string media_default(kDefaultMedia);
  std::string ppd;
  ppd += "\n*OpenUI *PageSize/Media Size: PickOne\n";
  ppd += "*OrderDependency: 10 AnySetup *PageSize\n";
  ppd += "*DefaultPageSize: " + media_default + "\n";
  ppd += MediaLines(model, "PageSize", SetPageDevice);
  ppd += "*CloseUI: *PageSize\n";

  // Custom sizes: any label length on a tape width of the model.
  double min_width = 1e9, max_width = 0;
  for (std::string_view item : model.media) {
    const MediaSpec* media = FindMediaSpec(item);
    if (media == nullptr || item.starts_with("tzFL")) continue;
    min_width = std::min(min_width, PaperWidthPoints(*media));
    max_width = std::max(max_width, PaperWidthPoints(*media));
  }
  const double min_length = kCustomLengthMm.min / labelimaging::kMmPerInch * labelimaging::kPointsPerInch,
               max_length = kCustomLengthMm.max / labelimaging::kMmPerInch * labelimaging::kPointsPerInch;
  ppd += "\n*VariablePaperSize: True\n";
  ppd += "*MaxMediaWidth: \"" + Format("%.2f", max_width, 0) + "\"\n";
  ppd += "*MaxMediaHeight: \"" + Format("%.2f", max_length, 0) + "\"\n";
  ppd += "*HWMargins: 0 0 0 0\n";
  ppd += "*CustomPageSize True: \"pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice\"\n";
  ppd += "*ParamCustomPageSize Width: 1 points " + Format("%.2f %.2f", min_width - 2.83, max_width + 2.83) + "\n";
  ppd += "*ParamCustomPageSize Height: 2 points " + Format("%.2f %.2f", min_length, max_length) + "\n";
  ppd += "*ParamCustomPageSize WidthOffset: 3 points 0 0\n";
  ppd += "*ParamCustomPageSize HeightOffset: 4 points 0 0\n";
  ppd += "*ParamCustomPageSize Orientation: 5 int 0 0\n";

  ppd += "\n*OpenUI *PageRegion/Media Size: PickOne\n";
  ppd += "*OrderDependency: 10 AnySetup *PageRegion\n";
  ppd += "*DefaultPageRegion: " + media_default + "\n";
  ppd += MediaLines(model, "PageRegion", SetPageDevice);
  ppd += "*CloseUI: *PageRegion\n";

  ppd += "\n*DefaultImageableArea: " + media_default + "\n";
  ppd += MediaLines(model, "ImageableArea", ImageableArea);
  ppd += "\n*DefaultPaperDimension: " + media_default + "\n";
  ppd += MediaLines(model, "PaperDimension", PaperSize);
  return ppd;
}

// Tape or heat-shrink tube, for custom sizes of a width both come in; only
// for a model that takes tubes.
std::string PpdMediaType(const ModelSpec& model) {
  std::string ppd;
  bool tubes = false;
  for (std::string_view item : model.media) tubes = tubes || item.starts_with("tzHS");
  if (tubes) {
    ppd += "\n*OpenUI *MediaType/Media Type: PickOne\n";
    ppd += "*OrderDependency: 11 AnySetup *MediaType\n";
    ppd += "*DefaultMediaType: Tape\n";
    ppd += "*MediaType Tape/Tape: \"\"\n";
    ppd += "*MediaType HeatShrinkTube/Heat-Shrink Tube: \"\"\n";
    ppd += "*CloseUI: *MediaType\n";
  }
  return ppd;
}

}  // namespace

std::string PpdText(const ModelSpec& model) {
  const std::string code(model.code);
  std::string ppd = PpdHeader(model);
  ppd += PpdSizes(model);
  ppd += PpdMediaType(model);

  int order = 20;
  for (const PpdOption& option : PpdOptions(model)) AppendOption(ppd, option, order++);
  ppd += "\n*% The queue's limits: a job that would print more labels, or whose page takes\n";
  ppd += "*% longer to draw, fails with its reason. Only the queue's default counts.\n";
  for (const PpdOption& option : QueueLimitOptions()) AppendOption(ppd, option, order++);

  ppd += "\n*DefaultFont: Courier\n";
  ppd += "*Font Courier: Standard \"(002.004S)\" Standard ROM\n";
  ppd += "*% End of " + code + ".ppd\n";
  return ppd;
}

std::string InfDir(const ModelSpec& model, const InstallPaths& paths) {
  return paths.vantrel_dir + "/" + std::string(model.code) + "/bin/inf";
}

std::string LpdDir(const ModelSpec& model, const InstallPaths& paths) {
  return paths.vantrel_dir + "/" + std::string(model.code) + "/bin/lpd";
}

std::string LabelPlacePath(const InstallPaths& paths) {
  const size_t slash = paths.label_filter.rfind('/');
  return (slash == std::string::npos ? std::string() : paths.label_filter.substr(0, slash + 1)) + "labelplace";
}

std::string FillTemplate(std::string_view text, const ModelSpec& model, const InstallPaths& paths) {
  const std::array<std::pair<std::string_view, std::string>, 6> values{{
      {"@MODEL@", std::string(model.code)},
      {"@DISPLAY@", std::string(model.display_name)},
      {"@INF_DIR@", InfDir(model, paths)},
      {"@LPD_DIR@", LpdDir(model, paths)},
      {"@LABELFILTER@", paths.label_filter},
      {"@LABELPLACE@", LabelPlacePath(paths)},
  }};
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t at = text.find('@', pos);
    if (at == std::string_view::npos) break;
    out += text.substr(pos, at - pos);
    bool replaced = false;
    for (const auto& [key, value] : values) {
      if (text.substr(at, key.size()) == key) {
        out += value;
        pos = at + key.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      out += '@';
      pos = at + 1;
    }
  }
  out += text.substr(pos);
  return out;
}

std::string FuncFileName(const ModelSpec& model) { return "tz" + std::string(model.code) + "func"; }
std::string RcFileName(const ModelSpec& model) { return "tz" + std::string(model.code) + "rc"; }
std::string PaperInfFileName(const ModelSpec& model) { return "paperinf" + std::string(model.code); }
std::string PpdFileName(const ModelSpec& model) { return std::string(model.code) + ".ppd"; }

}  // namespace models
