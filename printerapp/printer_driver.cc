// Driver data of the tape models.
#include "printerapp/printer_driver.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "printerapp/document_filters.h"
#include "printerapp/job_options.h"
#include "printerapp/media_names.h"
#include "printerapp/printer_icons.h"
#include "printerapp/raster_job.h"

namespace printerapp {
namespace {

// PAPPL keeps pointers to these names for the life of the program.
struct ModelMediaNames {
  std::vector<MediaSize> sizes;
  std::vector<std::string> names;  // the sizes' names, then the custom range
};

std::vector<ModelMediaNames>& AllModelMedia() {
  static std::vector<ModelMediaNames> all = [] {
    std::vector<ModelMediaNames> list;
    for (const labelimaging::ModelSpec& model : labelimaging::TapeModels()) {
      ModelMediaNames media;
      media.sizes = ModelMedia(model);
      int min_width = 0, max_width = 0;
      for (const MediaSize& size : media.sizes) {
        media.names.push_back(size.pwg_name);
        if (min_width == 0 || size.width < min_width) min_width = size.width;
        if (size.width > max_width) max_width = size.width;
      }
      media.names.push_back("custom_min_" + MillimetreText(min_width) + "x" + MillimetreText(MinCustomLength()) +
                            "mm");
      media.names.push_back("custom_max_" + MillimetreText(max_width) + "x" + MillimetreText(MaxCustomLength()) +
                            "mm");
      list.push_back(std::move(media));
    }
    return list;
  }();
  return all;
}

std::vector<pappl_pr_driver_t>& DriverList() {
  static std::vector<pappl_pr_driver_t> list = [] {
    std::vector<pappl_pr_driver_t> drivers;
    for (const labelimaging::ModelSpec& model : labelimaging::TapeModels()) {
      static std::vector<std::string> texts;
      texts.reserve(2 * labelimaging::TapeModels().size());
      texts.emplace_back(model.code);
      const char* name = texts.back().c_str();
      texts.emplace_back(model.display_name);
      drivers.push_back({name, texts.back().c_str(), nullptr, nullptr});
    }
    return drivers;
  }();
  return list;
}

std::string& TestLabelPath() {
  static std::string path;
  return path;
}

void Identify(pappl_printer_t* printer, pappl_identify_actions_t, const char* message) {
  // The printers have no display, light or speaker the driver could reach.
  papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Identify: %s", message != nullptr ? message : "");
}

const char* TestPage(pappl_printer_t*, char* buffer, size_t size) {
  if (TestLabelPath().empty()) return nullptr;
  std::snprintf(buffer, size, "%s", TestLabelPath().c_str());
  return buffer;
}

pappl_media_col_t MediaCol(const MediaSize& size) {
  pappl_media_col_t col{};
  std::snprintf(col.size_name, sizeof col.size_name, "%s", size.pwg_name.c_str());
  col.size_width = size.width;
  col.size_length = size.length;
  // The edges the head does not reach: the tape's own margins, exactly.
  col.left_margin = col.right_margin = size.margin;
  std::snprintf(col.source, sizeof col.source, "%s", "main-roll");
  std::snprintf(col.type, sizeof col.type, "%s", MediaTypeOf(size));
  return col;
}

bool HasCutter(const labelimaging::ModelSpec& model) {
  for (std::string_view item : model.auto_cut) {
    if (item == "ON") return true;
  }
  return false;
}

}  // namespace

std::span<pappl_pr_driver_t> Drivers() { return DriverList(); }

void SetTestLabelPath(const char* path) { TestLabelPath() = path; }

const labelimaging::ModelSpec* ModelOfDriver(const char* driver_name) {
  return driver_name != nullptr ? labelimaging::FindModel(driver_name) : nullptr;
}

bool DriverCallback(pappl_system_t* system, const char* driver_name, const char*, const char*,
                    pappl_pr_driver_data_t* d, ipp_t** driver_attrs, void*) {
  const labelimaging::ModelSpec* model = ModelOfDriver(driver_name);
  if (model == nullptr) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "No driver named \"%s\".", driver_name != nullptr ? driver_name : "");
    return false;
  }
  const size_t index = static_cast<size_t>(model - labelimaging::TapeModels().data());
  const ModelMediaNames& media = AllModelMedia()[index];

  d->rendjob_cb = EndJob;
  d->rendpage_cb = EndPage;
  d->rstartjob_cb = StartJob;
  d->rstartpage_cb = StartPage;
  d->rwriteline_cb = WriteLine;
  d->identify_cb = Identify;
  d->testpage_cb = TestPage;
  // PAPPL 1.3.1 drops a driver's whole setup when its default identify
  // action is one it does not support: both are "display".
  d->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  d->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  // The app's own icon, a tape printer, where PAPPL would show its own.
  d->icons[0] = {"", kIcon48, kIcon48Size};
  d->icons[1] = {"", kIcon128, kIcon128Size};
  d->icons[2] = {"", kIcon512, kIcon512Size};

  std::snprintf(d->make_and_model, sizeof d->make_and_model, "%.*s", static_cast<int>(model->display_name.size()),
                model->display_name.data());
  d->printfile_cb = PrintRawFile;
  d->format = kPrinterFormat;
  d->ppm = 10;
  d->kind = PAPPL_KIND_LABEL;
  d->orient_default = kOrientDefault;
  d->quality_default = IPP_QUALITY_NORMAL;
  d->scaling_default = PAPPL_SCALING_AUTO;
  // Grey in, and the core's own halftoning: PAPPL 1.3's bi-level threshold
  // dithers anyway, so no bi-level mode is offered.
  d->color_supported = PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_MONOCHROME;
  d->color_default = PAPPL_COLOR_MODE_MONOCHROME;
  d->content_default = PAPPL_CONTENT_AUTO;
  d->raster_types = PAPPL_PWG_RASTER_TYPE_BLACK_1 | PAPPL_PWG_RASTER_TYPE_BLACK_8 | PAPPL_PWG_RASTER_TYPE_SGRAY_8;
  d->force_raster_type = PAPPL_PWG_RASTER_TYPE_SGRAY_8;
  d->duplex = PAPPL_DUPLEX_NONE;
  d->sides_supported = PAPPL_SIDES_ONE_SIDED;
  d->sides_default = PAPPL_SIDES_ONE_SIDED;
  d->num_resolution = 0;
  d->x_resolution[d->num_resolution] = d->y_resolution[d->num_resolution] = kDotsPerInch;
  ++d->num_resolution;
  if (OffersHighResolution(*model)) {
    d->x_resolution[d->num_resolution] = d->y_resolution[d->num_resolution] = kHighDotsPerInch;
    ++d->num_resolution;
  }
  d->x_default = d->y_default = kDotsPerInch;
  // A size is the tape's width as sold and its printable area the tape's
  // dots, so its left and right margins are the tape's own, which differ
  // from tape to tape (0.05 mm on 3.5 mm tape, 2.97 mm on 24 mm). PAPPL
  // 1.3.1 publishes one margin for all sizes (media-col-database, the
  // margins supported): that one is the smallest of the model's tapes, so
  // no size claims less printable width than it has and CUPS never shrinks
  // a page drawn at the tape's width. The loaded tape (media-col-ready and
  // -default) carries its exact margins, which bordered sizes report as
  // they are. Borderless entries are left out: a tape has no borderless
  // printing, and CUPS's IPP Everywhere PPD would list each size twice.
  // Along the tape there is no margin: the label is as long as its page.
  d->borderless = false;
  d->left_right = SmallestMargin(*model);
  d->bottom_top = 0;

  d->num_media = 0;
  for (const std::string& name : media.names) {
    if (d->num_media >= PAPPL_MAX_MEDIA) break;
    d->media[d->num_media++] = name.c_str();
  }
  d->num_source = 1;
  d->source[0] = "main-roll";
  // PAPPL 1.3.1 copies the default output bin into every job's options
  // without looking whether there is one: a driver without bins crashes it.
  d->num_bin = 1;
  d->bin[0] = "face-up";
  d->bin_default = 0;
  d->num_type = 0;
  d->type[d->num_type++] = kMediaTypeTape;
  for (const MediaSize& size : media.sizes) {
    if (size.tube) {
      d->type[d->num_type++] = kMediaTypeTube;
      break;
    }
  }
  const MediaSize* default_size = &media.sizes.front();
  for (const MediaSize& size : media.sizes) {
    if (size.item == labelimaging::kDefaultMedia) default_size = &size;
  }
  d->media_default = MediaCol(*default_size);
  d->media_ready[0] = d->media_default;

  d->mode_supported = PAPPL_LABEL_MODE_TEAR_OFF;
  if (HasCutter(*model)) d->mode_supported |= PAPPL_LABEL_MODE_CUTTER | PAPPL_LABEL_MODE_CUTTER_DELAYED;
  d->mode_configured = PAPPL_LABEL_MODE_TEAR_OFF;
  d->finishings = HasCutter(*model) ? PAPPL_FINISHINGS_TRIM : PAPPL_FINISHINGS_NONE;

  // multiple-document-handling is PAPPL's own attribute already.
  static const char* const kVendor[] = {kHalftoneAttr.data(), kBrightnessAttr.data(),
                                        kContrastAttr.data(), kMarginAttr.data(), kMirrorAttr.data(),
                                        kTrimTapeAttr.data()};
  d->num_vendor = 0;
  for (const char* name : kVendor) d->vendor[d->num_vendor++] = name;

  ipp_t* attrs = ippNew();
  const char* halftones[3];
  for (size_t i = 0; i < 3; ++i) halftones[i] = kHalftoneKeywords[i].data();
  ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "halftone-method-supported", 3, nullptr, halftones);
  ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "halftone-method-default", nullptr, halftones[0]);
  ippAddRange(attrs, IPP_TAG_PRINTER, "label-brightness-supported", labelimaging::kBrightnessRange.min,
              labelimaging::kBrightnessRange.max);
  ippAddInteger(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "label-brightness-default", 0);
  ippAddRange(attrs, IPP_TAG_PRINTER, "label-contrast-supported", labelimaging::kContrastRange.min,
              labelimaging::kContrastRange.max);
  ippAddInteger(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "label-contrast-default", 0);
  ippAddRange(attrs, IPP_TAG_PRINTER, "label-margin-supported", labelimaging::kMarginRange.min, labelimaging::kMarginRange.max);
  ippAddInteger(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "label-margin-default", 0);
  ippAddBoolean(attrs, IPP_TAG_PRINTER, "mirror-image-supported", 1);
  ippAddBoolean(attrs, IPP_TAG_PRINTER, "mirror-image-default", 0);
  ippAddBoolean(attrs, IPP_TAG_PRINTER, "trim-tape-supported", 1);
  ippAddBoolean(attrs, IPP_TAG_PRINTER, "trim-tape-default", 0);
  *driver_attrs = attrs;
  return true;
}

}  // namespace printerapp
