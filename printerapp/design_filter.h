// The filter of the "Print a label" page's documents (design_document.h):
// the design is drawn on the tape the job prints on, when it prints, and
// goes to the printer through the same label job as every other document.
#pragma once

#include <pappl/pappl.h>

namespace printerapp {

// Registers the filter for kDesignFormat.
void AddDesignFilter(pappl_system_t* system);

// The filter (pappl_mime_filter_cb_t).
bool PrintDesign(pappl_job_t* job, pappl_device_t* device, void* data);

}  // namespace printerapp
