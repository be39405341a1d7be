// The darkness weight tables.
#include "imaging/darkness.h"

namespace labelimaging {

// Fills the weight tables that single-pixel and block conversion share.
DarknessWeights::DarknessWeights() {
  for (int s = 0; s < 256; ++s) {
    w0[s] = s * 0.11;
    w1[s] = s * 0.59;
    w2[s] = s * 0.30;
  }
}

// Built on the first call; C++11 makes that initialisation thread-safe.
const DarknessWeights& DarknessTables() {
  static const DarknessWeights tables;
  return tables;
}

uint8_t DarknessOf(uint8_t s0, uint8_t s1, uint8_t s2) {
  const uint8_t p[3] = {s0, s1, s2};
  return DarknessAt(DarknessTables(), p);
}

}  // namespace labelimaging
