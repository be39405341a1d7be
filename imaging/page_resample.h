// A page image of another resolution brought to the placement rule's 180
// dots per inch, so that a raster page or an image that names its
// resolution prints at its own size in millimetres.
#pragma once

#include "imaging/page_placement.h"

namespace labelimaging {

// The page at 180 dpi from x_dpi across and y_dpi down. A whole multiple
// of 180 takes every k-th pixel of every k-th row (the pixels a 360 dpi
// rendering of a 180 dpi page holds); another resolution takes the mean of
// each new pixel's area when shrinking and the nearest pixel when
// enlarging. A page already at 180 dpi, or a resolution that is not
// positive, is left as it is.
void ResampleTo180(int x_dpi, int y_dpi, GrayImage* page);

// Pixels at 180 dpi of `pixels` at `dpi`, rounded; at least 1.
int PixelsAt180(int pixels, int dpi);

}  // namespace labelimaging
