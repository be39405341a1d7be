// The font families a label's text may be set in: those fontconfig has,
// as Pango lists them, for the choices of the "Print a label" page.
#pragma once

#include <string>
#include <vector>

namespace labelimaging {

// The families' names, sorted, each once.
std::vector<std::string> InstalledFontFamilies();

}  // namespace labelimaging
