// The loaded tape's margins and supply on the printer's attributes.
#include "printerapp/loaded_tape_attributes.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "imaging/media_sizes.h"
#include "printerapp/design_drawing.h"
#include "printerapp/tape_names.h"
#include "printerapp/vendor_attributes.h"

namespace printerapp {
namespace {

// Whether an attribute is one of the vendor attributes' -supported or
// -default (ippCopyAttributes's filter).
int IsVendorAttribute(void*, ipp_t*, ipp_attribute_t* attr) {
  const std::string name = ippGetName(attr) != nullptr ? ippGetName(attr) : "";
  for (const VendorAttribute& vendor : VendorAttributes()) {
    const std::string keyword(vendor.keyword);
    if (name == keyword + "-supported" || name == keyword + "-default") return 1;
  }
  return 0;
}

// The sizes' margins (media-col-database, the margins supported) and the
// ready media's: PAPPL's driver data, remade with the vendor attributes
// and their defaults as they are.
void PublishMargins(pappl_printer_t* printer, int margin) {
  pappl_pr_driver_data_t data{};
  papplPrinterGetDriverData(printer, &data);
  bool published = data.left_right == margin;
  for (int i = 0; i < data.num_source; ++i) {
    pappl_media_col_t& ready = data.media_ready[i];
    if (ready.size_name[0] == '\0') continue;
    published = published && ready.left_margin == margin && ready.right_margin == margin;
    ready.left_margin = ready.right_margin = margin;
  }
  if (data.media_default.left_margin != margin || data.media_default.right_margin != margin) published = false;
  data.media_default.left_margin = data.media_default.right_margin = margin;
  if (published) return;
  data.left_right = margin;
  ipp_t* driver_attrs = papplPrinterGetDriverAttributes(printer);
  ipp_t* vendor = ippNew();
  ippCopyAttributes(vendor, driver_attrs, 0, IsVendorAttribute, nullptr);
  if (!papplPrinterSetDriverData(printer, &data, vendor)) {
    papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "The loaded tape's margins (%d) cannot be published.", margin);
  }
  ippDelete(vendor);
  ippDelete(driver_attrs);
}

void PublishSupply(pappl_printer_t* printer, const std::string& name) {
  pappl_supply_t supply{};
  supply.color = PAPPL_SUPPLY_COLOR_NO_COLOR;
  std::snprintf(supply.description, sizeof supply.description, "%s", name.c_str());
  supply.is_consumed = true;
  supply.level = -1;  // the printers do not report what is left
  supply.type = PAPPL_SUPPLY_TYPE_OTHER;
  pappl_supply_t now[PAPPL_MAX_SUPPLY];
  const int count = papplPrinterGetSupplies(printer, PAPPL_MAX_SUPPLY, now);
  if (count == 1 && std::strcmp(now[0].description, supply.description) == 0) return;
  papplPrinterSetSupplies(printer, 1, &supply);
}

void PublishEach(pappl_printer_t* printer, void*) { PublishLoadedTape(printer); }

}  // namespace

void PublishLoadedTape(pappl_printer_t* printer) {
  std::string item;
  if (LoadedTape(printer, &item) == nullptr) return;
  const labelimaging::MediaSpec* media = labelimaging::FindMediaSpec(item);
  const std::optional<labelimaging::MediaSize> size = labelimaging::MediaSizeOf(item);
  if (media == nullptr || !size) return;
  PublishMargins(printer, size->margin);
  PublishSupply(printer, TapeName(*media));
}

void PublishLoadedTapes(pappl_system_t* system) { papplSystemIteratePrinters(system, PublishEach, nullptr); }

}  // namespace printerapp
