// Synthetic label pages for the benchmarks: white tape with lines of
// text-like strokes, grey fills and shaded areas, drawn from a seed so that
// every run measures the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace labelbench {

struct PageShape {
  int width = 0;        // pixels per row (dots across the tape)
  int height = 0;       // rows (lines along the tape)
  int blank_lead = 0;   // white rows at the start of every page
  int blank_trail = 0;  // white rows at the end of every page
};

// Bytes of one page's RGB samples.
size_t PageBytes(const PageShape& shape);

// Draws page number page of a job seeded with seed into rgb
// (PageBytes(shape) bytes, three samples per pixel, rows top to bottom).
void DrawPage(const PageShape& shape, uint64_t seed, int page, uint8_t* rgb);

// The raw PPM header of a width x height image with samples up to 255.
std::string PpmHeader(int width, int height);

}  // namespace labelbench
