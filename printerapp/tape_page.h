// The printer's "Tape" web page: the loaded tape and the printing defaults
// in the user's words ("12 mm tape", "Margin (mm)"), where PAPPL 1.3.1's
// own pages show media keywords, inches and attribute names. Linked from
// the printer's navigation and status section.
#pragma once

#include <pappl/pappl.h>

namespace printerapp {

// Adds the page to a new printer (pappl_pr_create_cb_t).
void AddTapePage(pappl_printer_t* printer, void* data);

}  // namespace printerapp
