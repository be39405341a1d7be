// The printer's "Print a label" web page: lines of text, a code and its
// data, copies; a live preview drawn by the same code that prints it on the
// loaded tape (label_preview.h); the form's POST prints the design through
// the printer's design filter (design_filter.h). Open to whoever may print
// on the printer (admin_access.h's PrintAccess), not to administrators
// only; the form carries PAPPL's session token.
//
//   GET  /PRINTER/label                     the page
//   POST /PRINTER/label                     print (action=Print) or preview (action=Preview)
//   GET  /PRINTER/label.png?text=..&code=..&data=..   the preview's PNG, or
//                                           400 with the reason as text;
//   POST /PRINTER/label.png                 the same for the fields in the body
//                                           (the page's script: no URI length limit)
#pragma once

#include <pappl/pappl.h>

namespace printerapp {

// Adds the page to a new printer (pappl_pr_create_cb_t).
void AddLabelFormPage(pappl_printer_t* printer, void* data);

}  // namespace printerapp
