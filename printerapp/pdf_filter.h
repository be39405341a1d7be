// PDF and PostScript documents: Ghostscript renders each page at 180 dpi,
// the page placement rule of the CUPS filter puts it on the label, and the
// label job prints it like any raster page.
#pragma once

#include <pappl/pappl.h>

namespace printerapp {

// Registers the filters for application/pdf and application/postscript,
// and the checked PNG filter (png_filter.h) in place of PAPPL's own.
void AddDocumentFilters(pappl_system_t* system);

// The filter (pappl_mime_filter_cb_t).
bool PrintDocument(pappl_job_t* job, pappl_device_t* device, void* data);

}  // namespace printerapp
