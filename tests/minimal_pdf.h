// Small PDF files written byte by byte, for the cases no application makes
// on purpose: a page turned by /Rotate, a page of absurd size, a damaged
// file. Every page has the same content stream (PDF drawing operators).
#pragma once

#include <string>

namespace testutil {

struct MinimalPdfPage {
  double width_pt = 0, height_pt = 0;  // the media box
  int rotate = 0;                      // /Rotate, 0 for none
  std::string content;                 // e.g. "0 g 10 10 20 5 re f"
  std::string resources = "<< >>";     // the page's resource dictionary
};

// A well-formed PDF of `pages` copies of the page, with its cross-reference
// table.
std::string MinimalPdf(const MinimalPdfPage& page, int pages = 1);

}  // namespace testutil
