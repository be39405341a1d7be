// The printer's model behind PAPPL's extension pointer.
#include "printerapp/driver_data.h"

namespace printerapp {
namespace {

// The driver data's delete callback (pappl_pr_delete_cb_t).
void DeletePrinterModel(pappl_printer_t*, pappl_pr_driver_data_t* driver_data) {
  // The cast restores the type, so delete runs the destructor and frees both vectors; a null
  // extension is simply skipped.
  delete static_cast<PrinterModel*>(driver_data->extension);
  driver_data->extension = nullptr;
}

std::vector<std::string> MediaNames(const std::vector<MediaSize>& sizes) {
  std::vector<std::string> names;
  int min_width = 0, max_width = 0;
  for (const MediaSize& size : sizes) {
    names.push_back(size.pwg_name);
    // Zero means no width seen yet, so the first size sets the minimum: widths 1200, 600 and 2400
    // leave 600 and 2400. An empty list leaves both at 0.
    if (min_width == 0 || size.width < min_width) min_width = size.width;
    if (size.width > max_width) max_width = size.width;
  }
  names.push_back("custom_min_" + MillimetreText(min_width) + "x" + MillimetreText(MinCustomLength()) + "mm");
  names.push_back("custom_max_" + MillimetreText(max_width) + "x" + MillimetreText(MaxCustomLength()) + "mm");
  return names;
}

}  // namespace

void AttachPrinterModel(pappl_pr_driver_data_t* driver_data, const labelimaging::ModelSpec& model) {
  auto* printer_model = new PrinterModel;
  printer_model->entry = &model;
  printer_model->sizes = ModelMedia(model);
  // Built from the sizes just filled in, so the order of these two lines matters. The model lives
  // on the heap, which keeps the names in place after this function returns.
  printer_model->media_names = MediaNames(printer_model->sizes);
  driver_data->extension = printer_model;
  driver_data->delete_cb = DeletePrinterModel;
}

const PrinterModel* PrinterModelOf(const pappl_pr_driver_data_t& driver_data) {
  return static_cast<const PrinterModel*>(driver_data.extension);
}

}  // namespace printerapp
