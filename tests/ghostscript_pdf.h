// PDF documents for the printing tests, drawn in PostScript and made into
// PDF by Ghostscript, as a user's application would hand them over.
#pragma once

#include <string>
#include <vector>

namespace testutil {

// Writes `postscript` to the file `ps` and has Ghostscript's pdfwrite make
// the PDF `pdf` of it; `options` (a fixed page size, say) go before the
// output file. False, with the test failed and Ghostscript's messages
// shown, when Ghostscript fails.
bool PdfOfPostScript(const std::string& postscript, const std::string& ps, const std::string& pdf,
                     const std::vector<std::string>& options = {});

}  // namespace testutil
