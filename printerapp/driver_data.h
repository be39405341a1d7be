// What the driver leaves in a printer's driver data for the printer's jobs
// and pages to read back: the printer's tape model, carried by PAPPL's
// extension pointer, and the orientation default jobs compare with.
#pragma once

#include <pappl/pappl.h>

#include <string>
#include <vector>

#include "imaging/model_table.h"
#include "printerapp/media_names.h"

namespace printerapp {

// orientation-requested-default of every driver: IPP clients want a real
// orientation there; a job that does not ask for one is left to the
// placement's own choice (see RequestedOrientation).
inline constexpr ipp_orient_t kOrientDefault = IPP_ORIENT_PORTRAIT;

// A printer's model and the media names its driver data points at: PAPPL
// keeps those pointers for the life of the printer.
struct PrinterModel {
  const labelimaging::ModelSpec* entry = nullptr;  // the model table's row
  std::vector<MediaSize> sizes;           // the model's media, in the model table's order
  std::vector<std::string> media_names;  // the sizes' names, then the custom range
};

// Makes the model's PrinterModel the driver data's extension, freed with
// the printer.
void AttachPrinterModel(pappl_pr_driver_data_t* driver_data, const labelimaging::ModelSpec& model);

// The model in a printer's driver data; null for driver data without one.
const PrinterModel* PrinterModelOf(const pappl_pr_driver_data_t& driver_data);

}  // namespace printerapp
