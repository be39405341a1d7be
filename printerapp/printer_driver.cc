// Driver data of the tape models.
#include "printerapp/printer_driver.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "printerapp/document_filters.h"
#include "printerapp/driver_data.h"
#include "printerapp/media_names.h"
#include "printerapp/printer_icons.h"
#include "printerapp/raster_job.h"
#include "printerapp/raster_pages.h"
#include "printerapp/vendor_attributes.h"

namespace printerapp {
namespace {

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

namespace {

// The job, identify and test page callbacks, and the icons.
void SetCallbacks(pappl_pr_driver_data_t* d) {
  d->rendjob_cb = EndJob;
  d->rendpage_cb = EndPage;
  d->rstartjob_cb = StartJob;
  d->rstartpage_cb = StartPage;
  d->rwriteline_cb = WriteLine;
  d->identify_cb = Identify;
  d->testpage_cb = TestPage;
  d->printfile_cb = PrintRawFile;
  // PAPPL 1.3.1 drops a driver's whole setup when its default identify
  // action is one it does not support: both are "display".
  d->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  d->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  // The app's own icon, a tape printer, where PAPPL would show its own.
  d->icons[0] = {"", kIcon48, kIcon48Size};
  d->icons[1] = {"", kIcon128, kIcon128Size};
  d->icons[2] = {"", kIcon512, kIcon512Size};
}

// What the printer takes and prints: formats, colour, sides, resolutions.
void SetPrinting(pappl_pr_driver_data_t* d, const labelimaging::ModelSpec& model) {
  // The maker first: PAPPL makes the device ID's MFG and MDL of the words
  // before and after the first space, and clients name the maker from it.
  std::snprintf(d->make_and_model, sizeof d->make_and_model, "%.*s %.*s",
                static_cast<int>(labelimaging::kMakerName.size()), labelimaging::kMakerName.data(),
                static_cast<int>(model.display_name.size()), model.display_name.data());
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
  if (OffersHighResolution(model)) {
    d->x_resolution[d->num_resolution] = d->y_resolution[d->num_resolution] = kHighDotsPerInch;
    ++d->num_resolution;
  }
  d->x_default = d->y_default = kDotsPerInch;
}

void SetMedia(pappl_pr_driver_data_t* d, const PrinterModel& model) {
  // A size is the tape's width as sold and its printable area the tape's
  // dots, so its left and right margins are the tape's own, which differ
  // from tape to tape (0.05 mm on 3.5 mm tape, 2.96 mm on 24 mm). PAPPL
  // 1.3.1 publishes one margin for all sizes (media-col-database, the
  // margins supported): the loaded tape's, once the printer is made and
  // whenever another tape is loaded (loaded_tape_attributes.h). Until then
  // it is the smallest of the model's tapes, which every loaded tape's
  // margins kept in the state file pass PAPPL's check against. Borderless
  // entries are left out: a tape has no borderless printing, and CUPS's
  // IPP Everywhere PPD would list each size twice. Along the tape there is
  // no margin: the label is as long as its page.
  d->borderless = false;
  d->left_right = SmallestMargin(*model.entry);
  d->bottom_top = 0;
  d->num_media = 0;
  for (const std::string& name : model.media_names) {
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
  for (const MediaSize& size : model.sizes) {
    if (size.tube) {
      d->type[d->num_type++] = kMediaTypeTube;
      break;
    }
  }
  const MediaSize* default_size = &model.sizes.front();
  for (const MediaSize& size : model.sizes) {
    if (size.item == labelimaging::kDefaultMedia) default_size = &size;
  }
  d->media_default = MediaCol(*default_size);
  d->media_ready[0] = d->media_default;
}

// Tearing off on every model; cutting where the model has a cutter.
void SetLabelModes(pappl_pr_driver_data_t* d, const labelimaging::ModelSpec& model) {
  d->mode_supported = PAPPL_LABEL_MODE_TEAR_OFF;
  if (HasCutter(model)) d->mode_supported |= PAPPL_LABEL_MODE_CUTTER | PAPPL_LABEL_MODE_CUTTER_DELAYED;
  d->mode_configured = PAPPL_LABEL_MODE_TEAR_OFF;
  d->finishings = HasCutter(model) ? PAPPL_FINISHINGS_TRIM : PAPPL_FINISHINGS_NONE;
}

// xxx-supported and xxx-default of a vendor attribute.
void AddVendorAttribute(ipp_t* attrs, const VendorAttribute& attribute) {
  const std::string supported = std::string(attribute.keyword) + "-supported";
  const std::string default_name = std::string(attribute.keyword) + "-default";
  switch (attribute.type) {
    case VendorType::kKeyword: {
      std::vector<const char*> keywords;
      for (std::string_view keyword : attribute.keywords) keywords.push_back(keyword.data());
      ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, supported.c_str(), static_cast<int>(keywords.size()),
                    nullptr, keywords.data());
      ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, default_name.c_str(), nullptr,
                   keywords[static_cast<size_t>(attribute.default_value)]);
      break;
    }
    case VendorType::kInteger:
      ippAddRange(attrs, IPP_TAG_PRINTER, supported.c_str(), attribute.range.min, attribute.range.max);
      ippAddInteger(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, default_name.c_str(), attribute.default_value);
      break;
    case VendorType::kBoolean:
      ippAddBoolean(attrs, IPP_TAG_PRINTER, supported.c_str(), 1);
      ippAddBoolean(attrs, IPP_TAG_PRINTER, default_name.c_str(), static_cast<char>(attribute.default_value));
      break;
  }
}

// The table's attributes by name in the driver data, their values in the
// driver attributes. multiple-document-handling is PAPPL's own attribute
// already.
ipp_t* SetVendorAttributes(pappl_pr_driver_data_t* d) {
  ipp_t* attrs = ippNew();
  d->num_vendor = 0;
  for (const VendorAttribute& attribute : VendorAttributes()) {
    d->vendor[d->num_vendor++] = attribute.keyword.data();
    AddVendorAttribute(attrs, attribute);
  }
  return attrs;
}

}  // namespace

bool DriverCallback(pappl_system_t* system, const char* driver_name, const char*, const char*,
                    pappl_pr_driver_data_t* d, ipp_t** driver_attrs, void*) {
  const labelimaging::ModelSpec* model = driver_name != nullptr ? labelimaging::FindModel(driver_name) : nullptr;
  if (model == nullptr) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "No driver named \"%s\".", driver_name != nullptr ? driver_name : "");
    return false;
  }
  AttachPrinterModel(d, *model);
  SetCallbacks(d);
  SetPrinting(d, *model);
  SetMedia(d, *PrinterModelOf(*d));
  SetLabelModes(d, *model);
  *driver_attrs = SetVendorAttributes(d);
  return true;
}

}  // namespace printerapp
