// Reading raw PPM page headers and pixels.
#include "filter/ppm_reader.h"

#include <cstring>

#include "common/debug_log.h"
#include "common/line_text.h"

namespace labelfilter {
namespace {

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The products of each sample with its weight, computed once. The sums are
// then formed in the same order as the weighted formula, so the result is
// the same bit for bit as multiplying per pixel.
struct WeightTables {
  double w0[256];
  double w1[256];
  double w2[256];
  WeightTables() {
    for (int s = 0; s < 256; ++s) {
      w0[s] = s * 0.11;
      w1[s] = s * 0.59;
      w2[s] = s * 0.30;
    }
  }
};

const WeightTables& Weights() {
  static const WeightTables tables;
  return tables;
}

inline uint8_t Darkness(const WeightTables& w, const uint8_t* p) {
  double t = w.w0[p[0]] + w.w1[p[1]];
  t = t + w.w2[p[2]];
  double v = 255.0 - t;
  return static_cast<uint8_t>(static_cast<int>(v));
}

}  // namespace

uint8_t DarknessOf(uint8_t s0, uint8_t s1, uint8_t s2) {
  const uint8_t p[3] = {s0, s1, s2};
  return Darkness(Weights(), p);
}

PpmHeader ReadPpmHeader(InputStream* in, int page_index) {
  char token[kPpmTokenMax + 1];
  std::memset(token, 0, sizeof token);
  int token_index = 0;
  int pending = 0;
  bool in_comment = false;
  bool read_any = false;
  int numbers[3] = {0, 0, 0};

  for (;;) {
    int c = in->GetChar();
    if (c < 0) return read_any ? PpmHeader::kMalformed : PpmHeader::kNoMorePages;
    read_any = true;
    if (in_comment) {
      if (c == '\n' || c == '\r') in_comment = false;
      continue;
    }
    if (pending == 0 && c == '#') {
      in_comment = true;
      continue;
    }
    if (!IsSpace(c)) {
      if (pending == kPpmTokenMax) return PpmHeader::kMalformed;
      token[pending++] = static_cast<char>(c);
      continue;
    }
    if (pending == 0) return PpmHeader::kMalformed;
    if (token_index == 0) {
      if (std::strcmp(token, "P6") != 0) return page_index > 0 ? PpmHeader::kNoMorePages : PpmHeader::kMalformed;
    } else {
      numbers[token_index - 1] = tzstore::ParseDecimal(token);
      if (token_index == 3) {
        tzstore::DebugTrace("PPM Header:width(%d) length(%d) maxColor(%d)\n", numbers[0], numbers[1], numbers[2]);
        return PpmHeader::kPage;
      }
    }
    std::memset(token, 0, sizeof token);
    pending = 0;
    ++token_index;
  }
}

size_t ReadGrayPixelsPartial(InputStream* in, uint8_t* dest, size_t pixels) {
  const WeightTables& w = Weights();
  size_t done = 0;
  while (done < pixels) {
    if (in->available() < 3 && !in->Refill()) break;
    if (in->available() < 3) continue;  // a partial pixel: read on
    size_t count = in->available() / 3;
    if (count > pixels - done) count = pixels - done;
    const uint8_t* src = in->data();
    uint8_t* dst = dest + done;
    for (size_t i = 0; i < count; ++i) dst[i] = Darkness(w, src + 3 * i);
    in->Consume(3 * count);
    done += count;
  }
  return done;
}

long ReadGrayPixels(InputStream* in, uint8_t* dest, size_t pixels) {
  if (pixels == 0) return 0;
  size_t got = ReadGrayPixelsPartial(in, dest, pixels);
  return got == pixels ? static_cast<long>(pixels) : -1;
}

}  // namespace labelfilter
