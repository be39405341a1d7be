// The drivers of the tape models for PAPPL: one driver per model of the
// model table, its media, label modes, resolution and the vendor attributes
// of the printing defaults.
#pragma once

#include <pappl/pappl.h>

#include <span>

namespace printerapp {

// The driver list for papplMainloop: name = model code, description = the
// model's display name.
std::span<pappl_pr_driver_t> Drivers();

// Fills a printer's driver data and attributes (pappl_pr_driver_cb_t); the
// driver data's extension is the printer's model (driver_data.h).
bool DriverCallback(pappl_system_t* system, const char* driver_name, const char* device_uri, const char* device_id,
                    pappl_pr_driver_data_t* driver_data, ipp_t** driver_attrs, void* data);

// The file printed as the web page's test label; set by main.
void SetTestLabelPath(const char* path);

}  // namespace printerapp
