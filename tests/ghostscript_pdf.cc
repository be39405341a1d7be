// PDF documents made by Ghostscript from PostScript.
#include "tests/ghostscript_pdf.h"

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace testutil {

// Writes the PostScript to disk, runs gs on it, and lets the exit status alone decide the result.
bool PdfOfPostScript(const std::string& postscript, const std::string& ps, const std::string& pdf,
                     const std::vector<std::string>& options) {
  WriteFile(ps, postscript);
  std::vector<std::string> argv = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("-sOutputFile=" + pdf);
  argv.push_back(ps);
  const RunResult made = RunProgram("/usr/bin/gs", argv);
  // EXPECT and not ASSERT, which cannot be used in a function returning a value; the caller has to
  // act on the false.
  EXPECT_EQ(made.status, 0) << "gs making " << pdf << ": " << made.err;
  return made.status == 0;
}

}  // namespace testutil
