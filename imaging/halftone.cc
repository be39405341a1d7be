// The halftoning kernels.
#include "imaging/halftone.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace labelimaging {
namespace {

constexpr uint8_t kDither[4][4] = {
    {8, 40, 136, 232},
    {104, 72, 168, 200},
    {152, 248, 24, 56},
    {184, 216, 120, 88},
};

// Writes a row's dots, given in pixel order eight to a byte (pixel j is bit
// j % 8 of byte j / 8), into the mirrored bitmap row. Mirroring a row of w
// pixels into (w + 7) / 8 bytes, most significant bit first, is the same as
// shifting the pixel-order bits up by the pad (8 * bytes - w) and writing
// the bytes in reverse order; no bit has to be reversed.
class MirroredRowWriter {
 public:
  MirroredRowWriter(uint8_t* bits, int width)
      : out_(bits + (width + 7) / 8 - 1), pad_(static_cast<unsigned>((8 - (width & 7)) & 7)) {}

  // The next eight pixels' dots (fewer at the end of the row).
  void Put(unsigned byte) {
    *out_-- |= static_cast<uint8_t>((byte << pad_) | (prev_ >> (8 - pad_)));
    prev_ = byte;
  }

 private:
  uint8_t* out_;
  unsigned pad_;
  unsigned prev_ = 0;
};

// Dots of pixels whose value is at least the threshold of their column
// (thresholds repeat every four columns), eight pixels a byte.
void ThresholdRowBits(const uint8_t* row, uint8_t* bits, int width, const uint8_t thresholds[4]) {
  MirroredRowWriter out(bits, width);
  int j = 0;
#if defined(__SSE2__)
  uint8_t pattern[16];
  for (int k = 0; k < 16; ++k) pattern[k] = thresholds[k & 3];
  const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern));
  for (; j + 16 <= width; j += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
    // v >= t for unsigned bytes: max(v, t) == v.
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, t), v)));
    out.Put(mask & 0xFF);
    out.Put(mask >> 8);
  }
#endif
  for (; j < width; j += 8) {
    unsigned byte = 0;
    const int n = std::min(8, width - j);
    for (int b = 0; b < n; ++b) byte |= static_cast<unsigned>(row[j + b] >= thresholds[(j + b) & 3]) << b;
    out.Put(byte);
  }
}

}  // namespace

void ThresholdRow(const uint8_t* row, uint8_t* bits, int width) {
  static constexpr uint8_t kHalf[4] = {128, 128, 128, 128};
  if (width > 0) ThresholdRowBits(row, bits, width, kHalf);
}

void DitherRow(const uint8_t* row, uint8_t* bits, int line, int width) {
  if (width > 0) ThresholdRowBits(row, bits, width, kDither[line & 3]);
}

namespace {

// One row's error diffusion in progress. The errors pushed to the right and
// onto the next row travel in registers: pixel j's right neighbour gets 7e,
// and next[j - 1] is final once pixel j has added its 3e, so every entry of
// the next row is written once, in order, instead of being added to three
// times.
struct DiffusionChain {
  const uint8_t* row;
  const int64_t* cur;
  int64_t* nxt;
  MirroredRowWriter out;
  int64_t right = 0;        // 7e of the previous pixel, for cur[j]
  int64_t below = 0;        // next[j] so far: e(j-1) + 5e(j) after pixel j
  int64_t below_right = 0;  // next[j + 1] so far: e(j)
  unsigned byte = 0;

  DiffusionChain(const uint8_t* pixels, const int64_t* current, int64_t* next, uint8_t* bits, int width)
      : row(pixels), cur(current), nxt(next), out(bits, width) {}

  void Step(int j) {
    const int64_t v = row[j] + (cur[j] + right) / 16;
    const bool dot = v > 128;
    int64_t e = dot ? v - 255 : v;
    if (v < 0 || v > 255) e = 0;
    byte |= static_cast<unsigned>(dot) << (j & 7);
    if ((j & 7) == 7) {
      out.Put(byte);
      byte = 0;
    }
    right = 7 * e;
    if (j > 0) nxt[j - 1] = below + 3 * e;
    below = below_right + 5 * e;
    below_right = e;
  }

  void Finish(int width) {
    if ((width & 7) != 0) out.Put(byte);
    nxt[width - 1] = below;
    nxt[width] = below_right;
  }
};

// Sizes the error rows for the width; clears them at a sheet's line 0.
void PrepareDiffusion(int line, size_t size, DiffusionState* state) {
  if (line == 0 || state->current.size() < size || state->next.size() < size) {
    state->current.assign(size, 0);
    state->next.assign(size, 0);
  }
}

}  // namespace

void DiffuseRow(const uint8_t* row, uint8_t* bits, int line, int width, DiffusionState* state) {
  if (width <= 0) return;
  // Index width is touched by the last pixel's right-hand neighbours.
  const size_t size = static_cast<size_t>(width) + 1;
  PrepareDiffusion(line, size, state);
  int64_t* nxt = state->next.data();
  DiffusionChain chain(row, state->current.data(), nxt, bits, width);
  for (int j = 0; j < width; ++j) chain.Step(j);
  chain.Finish(width);
  // The next row becomes the current one. When the rows are longer than
  // this one (a wider row came before without a line 0), the entries beyond
  // it stay where they are, as a copy would leave them.
  if (state->current.size() == size && state->next.size() == size) {
    std::swap(state->current, state->next);
  } else {
    std::copy(nxt, nxt + size, state->current.data());
    std::fill(nxt, nxt + size, 0);
  }
}

void DiffuseRowPair(const uint8_t* row0, uint8_t* bits0, const uint8_t* row1, uint8_t* bits1, int line,
                    int width, DiffusionState* state) {
  if (width <= 0) return;
  const size_t size = static_cast<size_t>(width) + 1;
  PrepareDiffusion(line, size, state);
  if (width < 2 || state->current.size() != size || state->next.size() != size) {
    DiffuseRow(row0, bits0, line, width, state);
    DiffuseRow(row1, bits1, line + 1, width, state);
    return;
  }
  // The second row's pixel j needs the first row's errors up to pixel j + 1,
  // so it runs two pixels behind; the two chains do not wait for each other
  // and the processor works on both at once. The second row's next row is
  // written over the first row's current one, behind the first row's reads,
  // which leaves both rows where two calls of DiffuseRow would.
  int64_t* cur = state->current.data();
  int64_t* mid = state->next.data();
  DiffusionChain first(row0, cur, mid, bits0, width);
  DiffusionChain second(row1, mid, cur, bits1, width);
  first.Step(0);
  first.Step(1);
  for (int j = 2; j < width; ++j) {
    first.Step(j);
    second.Step(j - 2);
  }
  first.Finish(width);
  second.Step(width - 2);
  second.Step(width - 1);
  second.Finish(width);
}

}  // namespace labelimaging
