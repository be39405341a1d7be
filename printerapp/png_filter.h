// PNG documents, read with libpng's checked reader (png_reader.h) before
// PAPPL's image filter prints the pixels: PAPPL 1.3.1's own PNG filter never returns from
// a damaged file (it logs "PNG: Read Error" without end), so a damaged PNG
// would hold its printer for good and fill the log.
#pragma once

#include <pappl/pappl.h>

namespace printerapp {

// The printers' own command stream as a document format. PAPPL 1.3.1 looks
// for a filter to the driver's format before its own ones to PWG raster, so
// this is how the PNG filter here takes the place of PAPPL's. A document in
// this format goes to the printer unchanged.
inline constexpr const char* kPrinterFormat = "application/vnd.tape-label-commands";

// The filter for image/png (pappl_mime_filter_cb_t).
bool PrintPng(pappl_job_t* job, pappl_device_t* device, void* data);

}  // namespace printerapp
