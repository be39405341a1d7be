// The printer application's document filters. PDF: Poppler draws each page
// at 180 dpi in this process (Ghostscript, when Poppler cannot open the
// document); PostScript: Ghostscript renders it. The page placement rule
// puts each page on the label and the label job prints it like any raster
// page, page by page. PNG and JPEG: image_filters.h.
#pragma once

#include <pappl/pappl.h>

namespace printerapp {

// The printers' own command stream as a document format. PAPPL 1.3.1 looks
// for a filter to the driver's format before its own ones to PWG raster, so
// this is how the PNG filter here takes the place of PAPPL's. A document in
// this format goes to the printer unchanged.
inline constexpr const char* kPrinterFormat = "application/vnd.tape-label-commands";

// Registers the filters for application/pdf and application/postscript,
// and the image filters in place of PAPPL's own.
void AddDocumentFilters(pappl_system_t* system);

// The filter for PDF and PostScript (pappl_mime_filter_cb_t).
bool PrintDocument(pappl_job_t* job, pappl_device_t* device, void* data);

}  // namespace printerapp
