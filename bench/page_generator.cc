// Synthetic label pages for the benchmarks.
#include "bench/page_generator.h"

#include <algorithm>
#include <cstring>

namespace labelbench {
namespace {

// splitmix64: small, fast and the same on every machine.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in lo..hi (inclusive).
  int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }

 private:
  uint64_t state_;
};

struct Canvas {
  const PageShape& shape;
  uint8_t* rgb;

  void Paint(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= shape.width || y >= shape.height) return;
    uint8_t* p = rgb + 3 * (static_cast<size_t>(y) * static_cast<size_t>(shape.width) + static_cast<size_t>(x));
    // Ink only darkens what is there, as overlapping strokes do on paper.
    p[0] = std::min(p[0], r);
    p[1] = std::min(p[1], g);
    p[2] = std::min(p[2], b);
  }
  void Grey(int x, int y, uint8_t level) { Paint(x, y, level, level, level); }
};

// One glyph-like shape in the box (x0, y0, w, h): two to four strokes of
// two-pixel pens with a grey rim, the way rasterised small type looks.
void DrawGlyph(Canvas* c, Random* rnd, int x0, int y0, int w, int h) {
  const int strokes = rnd->Between(2, 4);
  for (int s = 0; s < strokes; ++s) {
    const int kind = rnd->Between(0, 3);
    const int ink = rnd->Between(0, 7) == 0 ? 60 : 0;  // now and then a dark grey
    auto pen = [&](int x, int y) {
      c->Grey(x, y, static_cast<uint8_t>(ink));
      c->Grey(x + 1, y, static_cast<uint8_t>(ink));
      c->Grey(x - 1, y, 170);
      c->Grey(x + 2, y, 200);
    };
    if (kind == 0) {  // stroke across the line of text
      const int y = y0 + rnd->Between(0, h - 1);
      for (int x = x0; x < x0 + w; ++x) {
        c->Grey(x, y, static_cast<uint8_t>(ink));
        c->Grey(x, y + 1, static_cast<uint8_t>(ink));
        c->Grey(x, y + 2, 190);
      }
    } else if (kind == 1) {  // stroke along the line of text
      const int x = x0 + rnd->Between(0, w - 2);
      for (int y = y0; y < y0 + h; ++y) pen(x, y);
    } else if (kind == 2) {  // diagonal
      for (int y = y0; y < y0 + h; ++y) pen(x0 + (y - y0) * (w - 2) / (h > 1 ? h - 1 : 1), y);
    } else {  // bowl: an outline box with cut corners
      for (int y = y0 + 1; y < y0 + h - 1; ++y) {
        pen(x0, y);
        pen(x0 + w - 2, y);
      }
      for (int x = x0 + 1; x < x0 + w - 1; ++x) {
        c->Grey(x, y0, static_cast<uint8_t>(ink));
        c->Grey(x, y0 + h - 1, static_cast<uint8_t>(ink));
      }
    }
  }
}

// Lines of text running along the tape over rows y0 .. y0 + rows - 1.
void DrawText(Canvas* c, Random* rnd, int y0, int rows) {
  const int width = c->shape.width;
  const int glyph_w = std::clamp(width / 3, 8, 36);
  const int lines = std::max(1, (width - 4) / (glyph_w + 4));
  for (int line = 0; line < lines; ++line) {
    const int x0 = 2 + line * (glyph_w + 4);
    const int glyph_h = glyph_w * 2 / 3 + rnd->Between(0, 3);
    for (int y = y0; y + glyph_h <= y0 + rows; y += glyph_h + rnd->Between(2, 5)) {
      if (rnd->Between(0, 9) == 0) continue;  // a word gap
      DrawGlyph(c, rnd, x0, y, glyph_w, glyph_h);
    }
  }
}

// A flat fill, in colour now and then, with a one-pixel black frame.
void DrawFill(Canvas* c, Random* rnd, int y0, int rows) {
  const int x0 = rnd->Between(0, c->shape.width / 4);
  const int x1 = c->shape.width - 1 - rnd->Between(0, c->shape.width / 4);
  const uint8_t r = static_cast<uint8_t>(rnd->Between(120, 235));
  const bool colour = rnd->Between(0, 2) == 0;
  const uint8_t g = colour ? static_cast<uint8_t>(rnd->Between(60, 235)) : r;
  const uint8_t b = colour ? static_cast<uint8_t>(rnd->Between(60, 235)) : r;
  for (int y = y0; y < y0 + rows; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const bool edge = y == y0 || y == y0 + rows - 1 || x == x0 || x == x1;
      if (edge) {
        c->Grey(x, y, 0);
      } else {
        c->Paint(x, y, r, g, b);
      }
    }
  }
}

// A shading from light to dark along the tape.
void DrawRamp(Canvas* c, Random* rnd, int y0, int rows) {
  const int light = rnd->Between(200, 250);
  const int dark = rnd->Between(20, 120);
  for (int y = y0; y < y0 + rows; ++y) {
    const int level = light + (dark - light) * (y - y0) / (rows > 1 ? rows - 1 : 1);
    for (int x = 0; x < c->shape.width; ++x) c->Grey(x, y, static_cast<uint8_t>(level + ((x + y) & 3)));
  }
}

}  // namespace

size_t PageBytes(const PageShape& shape) {
  return 3 * static_cast<size_t>(shape.width) * static_cast<size_t>(shape.height);
}

void DrawPage(const PageShape& shape, uint64_t seed, int page, uint8_t* rgb) {
  std::memset(rgb, 255, PageBytes(shape));
  Random rnd(seed * 0x100000001B3ull + static_cast<uint64_t>(page));
  Canvas canvas{shape, rgb};
  const int end = shape.height - shape.blank_trail;
  int y = shape.blank_lead + rnd.Between(2, 12);
  while (y < end) {
    const int kind = rnd.Between(0, 9);
    int rows;
    if (kind < 6) {
      rows = rnd.Between(40, 200);
      rows = std::min(rows, end - y);
      DrawText(&canvas, &rnd, y, rows);
    } else if (kind < 8) {
      rows = std::min(rnd.Between(16, 60), end - y);
      DrawFill(&canvas, &rnd, y, rows);
    } else {
      rows = std::min(rnd.Between(24, 90), end - y);
      DrawRamp(&canvas, &rnd, y, rows);
    }
    y += rows + rnd.Between(6, 30);
  }
}

std::string PpmHeader(int width, int height) {
  return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
}

}  // namespace labelbench
