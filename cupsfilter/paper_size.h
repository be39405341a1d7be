// The page of a label in dots: from the model's paper information file for
// built-in media and the formats the LPRng label format tool recorded there,
// or from the queue's PPD for a format that only the CUPS tool added.
#pragma once

#include <string>
#include <string_view>

#include "cupsfilter/ppd_info.h"

namespace cupsfilter {

struct PaperSize {
  int width = 0;   // dots across the tape
  int height = 0;  // lines along the tape
};

enum class PaperLookup : int {
  kFound = 0,
  kNotFound = 1,
  kBadLine = 2,  // the media's line lacks its numbers
};

// Finds `media` in paper information text. A line "<key>:\t<width>\t<height>"
// matches when its key is the media name, or, for a custom format's
// identifier, the identifier followed by "/" and the format's name.
[[nodiscard]] PaperLookup LookupPaperSize(std::string_view paperinf, std::string_view media, PaperSize* size);

// The page of an imageable area given in points, at 180 dots per inch.
PaperSize PaperSizeFromArea(const PpdArea& area);

// The built-in tape item named inside a custom identifier ("TzL_tzS12mm__..."
// gives "tzS12mm"), or empty when it names none.
std::string TapeItemOfId(std::string_view id);

// The narrowest standard tape item of the paper information text whose
// printable width holds `width` dots, else the widest one; empty when the
// text lists no standard tape.
std::string NarrowestTapeFor(std::string_view paperinf, int width);

// The real width across of a built-in media item, from its name ("tzS12mm"
// 12, "tzS3.5mm" 3.5, "tzHS24mm" 24, "tzFL21x45mm" 21); 0 for another name.
double ItemWidthMm(std::string_view item);

// A custom size "Custom.WxH[unit]" (unit mm, cm, in or pt; points without
// one) in millimetres: width across, length along. A whole number of points
// (what CUPS makes of an IPP media-size) is taken as the whole millimetre
// within that point ("Custom.34x226" is 12 x 80 mm). False when malformed.
bool ParseCustomSize(std::string_view text, double* width_mm, double* length_mm);

// The media item of the paper information text whose real width is nearest
// to width_mm and within 1 mm of it: a standard tape, or a heat-shrink tube
// when `heat_shrink`; empty when there is none.
std::string TapeForWidth(std::string_view paperinf, double width_mm, bool heat_shrink);

// True when `name` can stand in an rc file and a paper information file:
// 1 to 500 letters, digits, ".", "_" or "-".
bool IsSafeMediaName(std::string_view name);

}  // namespace cupsfilter
