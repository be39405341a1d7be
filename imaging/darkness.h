// Pixels to darkness: how dark an RGB pixel prints (0 white .. 255 black),
// for every front end that takes colour pages.
#pragma once

#include <cstdint>

namespace labelimaging {

// The products of each sample with its weight, computed once. The sums are
// then formed in the same order as the weighted formula, so the result is
// the same bit for bit as multiplying per pixel.
struct DarknessWeights {
  double w0[256];
  double w1[256];
  double w2[256];
  DarknessWeights();
};

const DarknessWeights& DarknessTables();

// Darkness of the pixel at p (three samples in stream order); inline for
// the readers that convert whole blocks.
inline uint8_t DarknessAt(const DarknessWeights& w, const uint8_t* p) {
  double t = w.w0[p[0]] + w.w1[p[1]];
  t = t + w.w2[p[2]];
  double v = 255.0 - t;
  return static_cast<uint8_t>(static_cast<int>(v));
}

// Darkness of one pixel from its three samples in stream order.
uint8_t DarknessOf(uint8_t s0, uint8_t s1, uint8_t s2);

}  // namespace labelimaging
