// PAPPL's raster callbacks: the 8-bit grey lines of a PWG or Apple raster
// page (and of PAPPL's own image filter) are gathered into the page at the
// resolution its header names, brought to 180 dpi, and placed on the label
// by the placement rule, like a page of a PDF: the label's size prints
// 1:1, the label's size turned prints 1:1 turned, another size follows
// print-scaling.
#pragma once

#include <pappl/pappl.h>

namespace printerapp {

bool StartJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool StartPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool WriteLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
               const unsigned char* line);
bool EndPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool EndJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

}  // namespace printerapp
