// The printer's "Tape" web page.
#include "printerapp/tape_page.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "printerapp/driver_data.h"
#include "printerapp/media_names.h"
#include "printerapp/tape_names.h"
#include "printerapp/vendor_attributes.h"

namespace printerapp {
namespace {

// Serves a web page that shows a printer's loaded tape and its printing defaults as words, without
// a way to change them. AddTapePage registers ShowPage under the printer's own path and hands it
// the printer as callback data. Each request reads the driver data and attributes afresh, then
// LoadedTape and ValueText turn them into the text of the page.
constexpr const char* kPageTitle = "Tape";

// Looks up the default by its IPP name, so "label-margin" is read from "label-margin-default"; an
// attribute the printer lacks gives an empty cell.
std::string ValueText(ipp_t* attrs, std::string_view attribute) {
  const std::string name = std::string(attribute) + "-default";
  ipp_attribute_t* attr = ippFindAttribute(attrs, name.c_str(), IPP_TAG_ZERO);
  if (attr == nullptr) return "";
  if (ippGetValueTag(attr) == IPP_TAG_BOOLEAN) return ippGetBoolean(attr, 0) ? "on" : "off";
  char text[256];
  ippAttributeString(attr, text, sizeof text);
  std::string value = text;
  // Keywords read as words ("error diffusion"); a number keeps its sign.
  if (ippGetValueTag(attr) == IPP_TAG_KEYWORD) {
    for (char& c : value) {
      if (c == '-') c = ' ';
    }
  }
  return value;
}

// The loaded tape in the user's words, else its size name.
std::string LoadedTape(const pappl_pr_driver_data_t& driver) {
  const PrinterModel* model = PrinterModelOf(driver);
  if (model == nullptr) return driver.media_ready[0].size_name;
  const std::optional<std::string> item = ItemOfMedia(*model->entry, driver.media_ready[0].size_name, 0, false);
  // The size name leads to an item and the item to its media; a miss at either step falls back to
  // the size name.
  const labelimaging::MediaSpec* media = item ? labelimaging::FindMediaSpec(*item) : nullptr;
  return media != nullptr ? TapeName(*media) : driver.media_ready[0].size_name;
}

bool ShowPage(pappl_client_t* client, void* data) {
  auto* printer = static_cast<pappl_printer_t*>(data);
  papplClientHTMLPrinterHeader(client, printer, kPageTitle, 0, nullptr, nullptr);
  pappl_pr_driver_data_t driver{};
  papplPrinterGetDriverData(printer, &driver);
  // The %s texts are escaped for HTML by papplClientHTMLPrintf; papplClientHTMLPuts sends its
  // markup as it stands.
  papplClientHTMLPrintf(client,
                        "<div class=\"row\"><div class=\"col-12\"><h2 class=\"title\">Loaded tape</h2>"
                        "<p class=\"loaded-tape\">%s</p>",
                        LoadedTape(driver).c_str());
  // The attributes are a copy the caller owns, so they are deleted below, but only after the last
  // row has been read from them.
  ipp_t* attrs = papplPrinterGetDriverAttributes(printer);
  papplClientHTMLPuts(client, "<h2 class=\"title\">Printing defaults</h2><table class=\"form\"><tbody>");
  for (const VendorAttribute& attribute : VendorAttributes()) {
    papplClientHTMLPrintf(client, "<tr><th>%s:</th><td>%s</td></tr>", VendorLabel(attribute).c_str(),
                          ValueText(attrs, attribute.keyword).c_str());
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
