// The "Print a label" page's own files, built into the program:
// printerapp/label_form.html (the page's body, a page_template.h template)
// and printerapp/label_form.js (its script, served beside the page).
#pragma once

namespace printerapp {

extern const char kLabelFormHtml[];
extern const char kLabelFormScript[];

}  // namespace printerapp
