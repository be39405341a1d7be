// The tape lookup of the print filter's page settings, beside the public
// FindTape of label_imaging.h.
#pragma once

#include "imaging/label_imaging.h"

namespace labelimaging {

// A tape without printable dots: the printer is told nothing of it and gets
// no raster lines.
extern const Tape kNoTape;

// The tape of a paper information entry: by name (also a custom label
// format's identifier "TzL_<tape>_..."), else the narrowest tape that takes
// the page width. Always gives a tape (kNoTape for an empty name).
const Tape* FindTapeForPage(const char* name, int width);

}  // namespace labelimaging
