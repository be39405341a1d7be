// The printer application's PNG and JPEG filters. An image that names its
// resolution (PNG pHYs, JPEG JFIF or EXIF density) is a page of its own
// size in millimetres, brought to 180 dpi and placed by the placement rule
// like a PDF page. One that names none is left to print-scaling: without a
// size of the job's own its pixels are taken at 180 dpi on a label of their
// own length; with one, PAPPL's image filter fits it on that size. PNGs are
// read with libpng's checked reader (png_reader.h): PAPPL 1.3.1's own PNG
// filter never returns from a damaged file.
#pragma once

#include <pappl/pappl.h>

namespace printerapp {

// Registers both filters to the printers' own format, ahead of PAPPL's.
void AddImageFilters(pappl_system_t* system);

// The filters (pappl_mime_filter_cb_t).
bool PrintPng(pappl_job_t* job, pappl_device_t* device, void* data);
bool PrintJpeg(pappl_job_t* job, pappl_device_t* device, void* data);

}  // namespace printerapp
