// Bringing a page image to 180 dpi.
#include "imaging/page_resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/page_units.h"

namespace labelimaging {
namespace {

// Source pixel ranges [first, last) of each target pixel along one side.
std::vector<std::pair<int, int>> Spans(int from, int to) {
  std::vector<std::pair<int, int>> spans(static_cast<size_t>(to));
  const double ratio = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    int first = static_cast<int>(std::floor(i * ratio));
    int last = static_cast<int>(std::floor((i + 1) * ratio));
    first = std::clamp(first, 0, from - 1);
    last = std::clamp(last, first + 1, from);
    spans[static_cast<size_t>(i)] = {first, last};
  }
  return spans;
}

void TakeEvery(int step_x, int step_y, GrayImage* page) {
  GrayImage out;
  out.width = std::max(page->width / step_x, 1);
  out.height = std::max(page->height / step_y, 1);
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* row = page->pixels.data() + static_cast<size_t>(y) * step_y * page->width;
    for (int x = 0; x < out.width; ++x) out.pixels[static_cast<size_t>(y) * out.width + x] = row[x * step_x];
  }
  *page = std::move(out);
}

void MeanOfAreas(int width, int height, GrayImage* page) {
  const std::vector<std::pair<int, int>> xs = Spans(page->width, width), ys = Spans(page->height, height);
  GrayImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const auto [y0, y1] = ys[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x) {
      const auto [x0, x1] = xs[static_cast<size_t>(x)];
      uint64_t sum = 0;
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* row = page->pixels.data() + static_cast<size_t>(sy) * page->width;
        for (int sx = x0; sx < x1; ++sx) sum += row[sx];
      }
      const uint64_t count = static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(x1 - x0);
      out.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((sum + count / 2) / count);
    }
  }
  *page = std::move(out);
}

}  // namespace

int PixelsAt180(int pixels, int dpi) {
  if (dpi <= 0) return pixels;
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(pixels) * kResolutionDpi / dpi)));
}

void ResampleTo180(int x_dpi, int y_dpi, GrayImage* page) {
  if (x_dpi <= 0 || y_dpi <= 0 || page->width <= 0 || page->height <= 0) return;
  if (x_dpi == kResolutionDpi && y_dpi == kResolutionDpi) return;
  if (x_dpi % kResolutionDpi == 0 && y_dpi % kResolutionDpi == 0) {
    TakeEvery(x_dpi / kResolutionDpi, y_dpi / kResolutionDpi, page);
    return;
  }
  MeanOfAreas(PixelsAt180(page->width, x_dpi), PixelsAt180(page->height, y_dpi), page);
}

}  // namespace labelimaging
