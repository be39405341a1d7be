// Tone curves: the ToneCurve of label_imaging.h.
#include "imaging/label_imaging.h"

namespace labelimaging {
namespace {

// Builds two 256-entry tables in the constructor, then maps rows of darkness values through them.
// Apply chooses its loop by which parameters are nonzero, and a row may be toned in place, since
// each output byte depends only on the input byte at its own index.
uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

ToneCurve::ToneCurve(int brightness, int contrast) : brightness_(brightness), contrast_(contrast) {
  // Division truncates toward zero: 50 shifts by 99, -50 by -99.
  const int shift = brightness * 255 / 128;
  for (int k = 0; k < 256; ++k) {
    brightness_table_[k] = Clamp(k + shift);
    contrast_table_[k] = Clamp(k + (k - 128) * contrast / 100);
  }
}

void ToneCurve::Apply(const uint8_t* from, uint8_t* to, int length) const {
  if (brightness_ != 0 && contrast_ != 0) {
    for (int i = 0; i < length; ++i) {
      const uint8_t v = from[i];
      // 0 and 255 skip brightness but not contrast.
      to[i] = contrast_table_[v != 0 && v != 255 ? brightness_table_[v] : v];
    }
  } else if (brightness_ != 0) {
    for (int i = 0; i < length; ++i) {
      const uint8_t v = from[i];
      to[i] = v != 0 && v != 255 ? brightness_table_[v] : v;
    }
  } else if (contrast_ != 0) {
    for (int i = 0; i < length; ++i) to[i] = contrast_table_[from[i]];
  } else if (to != from) {
    for (int i = 0; i < length; ++i) to[i] = from[i];
  }
}

}  // namespace labelimaging
