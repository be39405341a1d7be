// Small documents that cost a renderer without bound, made by the tests
// that feed them to the printer application and the CUPS filter: a PNG
// that names a huge image, a PDF whose one page lists a content stream of
// gigabytes a thousand times, PostScript that never ends or that writes
// and deletes files. Each is what a hostile client could send.
#pragma once

#include <cstdint>
#include <string>

namespace testutil {

// A PNG of width x height white 8-bit grey pixels; it compresses to almost
// nothing (20000 x 20000: about 430 KB for 400 M pixels).
std::string WhitePng(uint32_t width, uint32_t height);

// A PDF of 16 KB whose one page (30 x 12 mm) lists one content stream a
// thousand times: blanks, 4 GiB of them once deflated twice over. Reading
// the page never ends and draws nothing.
std::string DeflateBombPdf();

// PostScript of one page of width x height points with a line on it.
std::string PostScriptPage(double width_pt, double height_pt);

// PostScript that, run with -dSAFER, writes `dir`/pwned, deletes
// `dir`/victim (each attempt on its own), prints one 30 x 12 mm label and
// then names `dir`/outfile as its output file: all of which -dSAFER allows
// in Ghostscript's temporary folder.
std::string PostScriptWritingIn(const std::string& dir);

}  // namespace testutil
