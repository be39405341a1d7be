// The "Print a label" form's batch table: the CSV or TSV file uploaded in
// a multipart POST (PAPPL keeps it in a temporary file whose path is the
// field's value; read, bounded and removed here), else the rows pasted
// into the page's box.
#pragma once

#include <cups/cups.h>

#include <string>

namespace printerapp {

// The table the form sends: the upload of field "tablefile" (a multipart
// POST only, and only a file PAPPL saved), else field "table"; "" for one
// label. False with `message` for the page.
bool TableOf(int num_form, cups_option_t* form, bool multipart, std::string* table, std::string* message);

}  // namespace printerapp
