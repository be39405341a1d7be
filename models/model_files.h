// The text of each data file of a tape model: function file, rc file, paper
// information file, imaging area file and CUPS PPD. Pure functions of the
// model table and the settings store's option table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "imaging/model_table.h"

namespace models {

// Item names of selection parameter param (PARAM_*) that the model allows,
// in option-table order. Empty for a numerical parameter.
std::vector<std::string_view> EnabledItems(const labelimaging::ModelSpec& model, int param);

// Range of numerical parameter param; nullptr for a selection.
const labelimaging::NumericRange* RangeOf(int param);

// "tz%sfunc": [SelectionItem] with the allowed items and ranges, and an
// empty [CustomTape] section for the label format tools.
std::string FuncFileText(const labelimaging::ModelSpec& model);

// "tz%src": the fourteen lines the rc writer produces, every setting at its
// built-in default except Media, which is kDefaultMedia.
std::string RcFileText(const labelimaging::ModelSpec& model);

// "paperinf%s": "<item>:\t<width dots>\t<length lines>" per enabled media.
std::string PaperInfText(const labelimaging::ModelSpec& model);

// "ImagingArea": "<item>:\t0.00\t0.00\t<width pt>\t<length pt>" per enabled
// media, as the label format tools write custom formats.
std::string ImagingAreaText(const labelimaging::ModelSpec& model);

// The model's CUPS PPD: a page size per enabled media and a PickOne option
// per setting a CUPS user may change, named like the setting, with the
// setting's item names as choices ("Resolution" choices carry the unit
// that PPD resolutions need: "180dpi").
std::string PpdText(const labelimaging::ModelSpec& model);

// Where the installed files lie; the LPRng files name them.
struct InstallPaths {
  std::string vantrel_dir;   // root of the model directories, e.g. "/opt/vantrel"
  std::string label_filter;  // the installed labelfilter
};
std::string InfDir(const labelimaging::ModelSpec& model, const InstallPaths& paths);  // "<vantrel>/%s/bin/inf"
std::string LpdDir(const labelimaging::ModelSpec& model, const InstallPaths& paths);  // "<vantrel>/%s/bin/lpd"

// The LPRng input filter's placement step, installed beside labelfilter.
std::string LabelPlacePath(const InstallPaths& paths);

// A template with @MODEL@, @DISPLAY@, @INF_DIR@, @LPD_DIR@, @LABELFILTER@ and
// @LABELPLACE@ filled in for the model (the LPRng input filter and printcap
// entry).
// An unknown @NAME@ stays as it is.
std::string FillTemplate(std::string_view text, const labelimaging::ModelSpec& model, const InstallPaths& paths);

// File names.
std::string FuncFileName(const labelimaging::ModelSpec& model);      // "tz%sfunc"
std::string RcFileName(const labelimaging::ModelSpec& model);        // "tz%src"
std::string PaperInfFileName(const labelimaging::ModelSpec& model);  // "paperinf%s"
inline constexpr std::string_view kImagingAreaFileName = "ImagingArea";
std::string PpdFileName(const labelimaging::ModelSpec& model);       // "%s.ppd"

}  // namespace models
