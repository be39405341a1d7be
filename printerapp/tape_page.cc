// The printer's "Tape" web page.
#include "printerapp/tape_page.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "printerapp/job_options.h"
#include "printerapp/media_names.h"
#include "printerapp/printer_driver.h"
#include "printerapp/tape_names.h"

namespace printerapp {
namespace {

constexpr const char* kPageTitle = "Tape";

struct Setting {
  std::string_view attribute;
  std::string label;
};

std::string RangeText(const labelimaging::NumericRange& range) {
  return std::to_string(range.min) + " to " + std::to_string(range.max);
}

std::string ValueText(ipp_t* attrs, std::string_view attribute) {
  const std::string name = std::string(attribute) + "-default";
  ipp_attribute_t* attr = ippFindAttribute(attrs, name.c_str(), IPP_TAG_ZERO);
  if (attr == nullptr) return "";
  if (ippGetValueTag(attr) == IPP_TAG_BOOLEAN) return ippGetBoolean(attr, 0) ? "on" : "off";
  char text[256];
  ippAttributeString(attr, text, sizeof text);
  std::string value = text;
  for (char& c : value) {
    if (c == '-') c = ' ';
  }
  return value;
}

bool ShowPage(pappl_client_t* client, void* data) {
  auto* printer = static_cast<pappl_printer_t*>(data);
  papplClientHTMLPrinterHeader(client, printer, kPageTitle, 0, nullptr, nullptr);
  const labelimaging::ModelSpec* model = ModelOfDriver(papplPrinterGetDriverName(printer));
  pappl_pr_driver_data_t driver{};
  papplPrinterGetDriverData(printer, &driver);
  std::string loaded = driver.media_ready[0].size_name;
  if (model != nullptr) {
    const std::optional<std::string> item = ItemOfMedia(*model, driver.media_ready[0].size_name, 0, false);
    const labelimaging::MediaSpec* media = item ? labelimaging::FindMediaSpec(*item) : nullptr;
    if (media != nullptr) loaded = TapeName(*media);
  }
  papplClientHTMLPrintf(client,
                        "<div class=\"row\"><div class=\"col-12\"><h2 class=\"title\">Loaded tape</h2>"
                        "<p class=\"loaded-tape\">%s</p>",
                        loaded.c_str());
  const Setting settings[] = {
      {kHalftoneAttr, "Halftone method"},
      {kBrightnessAttr, "Brightness (" + RangeText(labelimaging::kBrightnessRange) + ", higher is lighter)"},
      {kContrastAttr, "Contrast (" + RangeText(labelimaging::kContrastRange) + ")"},
      {kMarginAttr, "Margin (mm, " + RangeText(labelimaging::kMarginRange) + ")"},
      {kMirrorAttr, "Mirror image"},
      {kTrimTapeAttr, "Trim tape"},
  };
  ipp_t* attrs = papplPrinterGetDriverAttributes(printer);
  papplClientHTMLPuts(client, "<h2 class=\"title\">Printing defaults</h2><table class=\"form\"><tbody>");
  for (const Setting& setting : settings) {
    papplClientHTMLPrintf(client, "<tr><th>%s:</th><td>%s</td></tr>", setting.label.c_str(),
                          ValueText(attrs, setting.attribute).c_str());
  }
  ippDelete(attrs);
  papplClientHTMLPuts(client, "</tbody></table></div></div>");
  papplClientHTMLPrinterFooter(client);
  return true;
}

}  // namespace

void AddTapePage(pappl_printer_t* printer, void*) {
  char path[256];
  papplPrinterGetPath(printer, "tape", path, sizeof path);
  papplSystemAddResourceCallback(papplPrinterGetSystem(printer), path, "text/html", ShowPage, printer);
  papplPrinterAddLink(printer, kPageTitle, path,
                      static_cast<pappl_loptions_t>(PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_STATUS));
}

}  // namespace printerapp
