// Synthetic label pages for the benchmarks: white tape with lines of
// text-like strokes, grey fills and shaded areas, drawn from a seed so that
// every run measures the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace labelbench {

struct PageShape {
  int nWidth = 0;         // pixels per row (dots across the tape)
  int nHeight = 0;        // rows (lines along the tape)
  int nBlankLead = 0;     // white rows at the start of every page
  int nBlankTrail = 0;    // white rows at the end of every page
};

// Bytes of one page's RGB samples.
size_t PageBytes(const PageShape& shape);

// Draws page number nPage of a job seeded with nSeed into pRgb
// (PageBytes(shape) bytes, three samples per pixel, rows top to bottom).
void DrawPage(const PageShape& shape, uint64_t nSeed, int nPage, uint8_t* pRgb);

// The raw PPM header of a width x height image with samples up to 255.
std::string PpmHeader(int nWidth, int nHeight);

}  // namespace labelbench
