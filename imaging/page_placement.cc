// The page placement rule.
#include "imaging/page_placement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace labelimaging {
namespace {

// How far a page's side may miss the label's and still be the label's size.
constexpr double kSizeToleranceMm = 1.0;

bool Near(double px, double mm) { return std::fabs(PixelsToMm(px) - mm) <= kSizeToleranceMm; }

// Whether a page of vw (along) x vh (across) pixels is the label's size.
bool LabelSized(double vw, double vh, const LabelGeometry& label) {
  const bool along = Near(vw, label.length_mm) || Near(vw, PixelsToMm(label.lines));
  if (!along) return false;
  if (Near(vh, label.width_mm) || Near(vh, PixelsToMm(label.dots))) return true;
  for (double w : label.other_widths_mm) {
    if (Near(vh, w)) return true;
  }
  return false;
}

double FitScale(double vw, double vh, const LabelGeometry& label) {
  return std::min(label.lines / vw, label.dots / vh);
}

}  // namespace

Placement PlacePage(int page_width, int page_height, const LabelGeometry& label, const PlacementOptions& options) {
  Placement p;
  const double w = std::max(page_width, 1), h = std::max(page_height, 1);
  const bool landscape_fits = LabelSized(w, h, label);
  const bool portrait_fits = LabelSized(h, w, label);
  if (landscape_fits || portrait_fits) {
    p.label_sized = true;
    // A square label matches both ways: take it as it stands.
    p.portrait = !landscape_fits || (portrait_fits && options.stands_across);
  } else if (options.orientation == 3 || options.orientation == 6) {
    p.portrait = true;
  } else if (options.orientation == 4 || options.orientation == 5) {
    p.portrait = false;
  } else {
    const double as_landscape = FitScale(w, h, label), as_portrait = FitScale(h, w, label);
    p.portrait = as_portrait > as_landscape || (as_portrait == as_landscape && h > w);
  }
  p.turned = options.orientation == 5 || options.orientation == 6;

  const double vw = p.portrait ? h : w, vh = p.portrait ? w : h;  // along, across
  Scaling scaling = options.scaling;
  if (scaling == Scaling::kAuto) scaling = p.label_sized ? Scaling::kNone : Scaling::kFit;
  switch (scaling) {
    case Scaling::kFit:
      p.scale = FitScale(vw, vh, label);
      break;
    case Scaling::kFill:
      p.scale = std::max(label.lines / vw, label.dots / vh);
      break;
    default:
      p.scale = 1.0;
      break;
  }
  p.offset_x = (label.lines - vw * p.scale) / 2;
  p.offset_y = (label.dots - vh * p.scale) / 2;
  if (p.scale == 1.0) {
    // Whole pixels: 1:1 copies the page's pixels.
    p.offset_x = static_cast<double>(std::lround(p.offset_x));
    p.offset_y = static_cast<double>(std::lround(p.offset_y));
  }
  return p;
}

namespace {

// Page coordinates of a point of the view, the inverse of the placement.
struct ViewToPage {
  const GrayImage& page;
  const Placement& placement;
  double vw, vh;  // the page's size in the view's orientation

  void Map(double x, double y, double* px, double* py) const {
    double u = (x - placement.offset_x) / placement.scale, v = (y - placement.offset_y) / placement.scale;
    if (placement.turned) {
      u = vw - u;
      v = vh - v;
    }
    if (placement.portrait) {
      *px = page.width - v;
      *py = u;
    } else {
      *px = u;
      *py = v;
    }
  }
};

// 1:1 with whole-pixel offsets: the pixels copied, the same as sampling the
// mapping in integers.
void CopyOneToOne(const ViewToPage& view, const LabelGeometry& label, GrayImage* out) {
  const GrayImage& page = view.page;
  const Placement& placement = view.placement;
  const int ox = static_cast<int>(placement.offset_x), oy = static_cast<int>(placement.offset_y);
  const int iw = static_cast<int>(view.vw), ih = static_cast<int>(view.vh);
  for (int x = 0; x < label.lines; ++x) {
    int u = x - ox;
    if (placement.turned) u = iw - 1 - u;
    if (u < 0 || u >= iw) continue;
    uint8_t* row = out->pixels.data() + static_cast<size_t>(x) * label.dots;
    for (int j = 0; j < label.dots; ++j) {
      int v = label.dots - 1 - j - oy;
      if (placement.turned) v = ih - 1 - v;
      if (v < 0 || v >= ih) continue;
      const int px = placement.portrait ? page.width - 1 - v : u;
      const int py = placement.portrait ? u : v;
      row[j] = page.pixels[static_cast<size_t>(py) * page.width + px];
    }
  }
}

// The mean of the page's pixels in [x0, x1) x [y0, y1), summed where
// they lie: the areas of a shrunk page's label pixels barely overlap, so
// all of them together read about the page once, and nothing the size of
// the page is held beside it (a table of sums would take eight bytes a
// pixel: 400 MB for a page of 1000 x 1000 mm).
uint8_t AreaMean(const GrayImage& page, int x0, int y0, int x1, int y1) {
  uint64_t sum = 0;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* row = page.pixels.data() + static_cast<size_t>(y) * page.width;
    for (int x = x0; x < x1; ++x) sum += row[x];
  }
  return static_cast<uint8_t>(sum / (static_cast<uint64_t>(x1 - x0) * (y1 - y0)));
}

// std::clamp(std::lround(v), 0, high) without a library call per pixel
// (those calls were a quarter of the time of drawing a scaled label).
int RoundInto(double v, int high) {
  if (!(v > 0)) return 0;
  if (v >= high) return high;
  return std::min(static_cast<int>(v + 0.5), high);
}

// The page's value at page point (px, py): the nearest pixel when the page
// is enlarged, the mean of the view pixel's area (half its size each way)
// when it is shrunk; white outside the page.
uint8_t SampleAt(const GrayImage& page, bool shrink, double half, double px, double py) {
  if (!shrink) {
    const int ix = static_cast<int>(std::floor(px)), iy = static_cast<int>(std::floor(py));
    if (ix >= 0 && iy >= 0 && ix < page.width && iy < page.height) {
      return page.pixels[static_cast<size_t>(iy) * page.width + ix];
    }
    return 255;
  }
  const int x0 = RoundInto(px - half, page.width);
  const int x1 = RoundInto(px + half, page.width);
  const int y0 = RoundInto(py - half, page.height);
  const int y1 = RoundInto(py + half, page.height);
  if (x1 <= x0 || y1 <= y0) return 255;
  return AreaMean(page, x0, y0, x1, y1);
}

void SampleScaled(const ViewToPage& view, const LabelGeometry& label, GrayImage* out) {
  const bool shrink = view.placement.scale < 0.999;
  const double half = 0.5 / view.placement.scale;
  for (int y = 0; y < label.dots; ++y) {
    uint8_t* out_col = out->pixels.data() + (label.dots - 1 - y);
    for (int x = 0; x < label.lines; ++x) {
      double px, py;
      view.Map(x + 0.5, y + 0.5, &px, &py);
      out_col[static_cast<size_t>(x) * label.dots] = SampleAt(view.page, shrink, half, px, py);
    }
  }
}

}  // namespace

void RenderPlacement(const GrayImage& page, const Placement& placement, const LabelGeometry& label, GrayImage* out) {
  out->width = label.dots;
  out->height = label.lines;
  out->pixels.assign(static_cast<size_t>(label.dots) * label.lines, 255);
  if (page.width <= 0 || page.height <= 0) return;
  const ViewToPage view{page, placement, static_cast<double>(placement.portrait ? page.height : page.width),
                        static_cast<double>(placement.portrait ? page.width : page.height)};
  if (placement.scale == 1.0) {
    CopyOneToOne(view, label, out);
  } else {
    SampleScaled(view, label, out);
  }
}

bool ParseScaling(std::string_view value, Scaling* scaling) {
  if (value == "auto")
    *scaling = Scaling::kAuto;
  else if (value == "fit" || value == "auto-fit")
    *scaling = Scaling::kFit;
  else if (value == "fill")
    *scaling = Scaling::kFill;
  else if (value == "none")
    *scaling = Scaling::kNone;
  else return false;
  return true;
}

bool ParsePageRanges(std::string_view text, std::vector<std::pair<int, int>>* ranges) {
  ranges->clear();
  auto number = [](std::string_view t, int* v) {
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), *v);
    return !t.empty() && ec == std::errc() && end == t.data() + t.size() && *v > 0;
  };
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view part = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const size_t dash = part.find('-');
    int first = 1, last = 0;
    if (dash == std::string_view::npos) {
      if (!number(part, &first)) return false;
      last = first;
    } else {
      if (dash > 0 && !number(part.substr(0, dash), &first)) return false;
      if (dash + 1 < part.size() && !number(part.substr(dash + 1), &last)) return false;
      if (last != 0 && last < first) return false;
    }
    ranges->emplace_back(first, last);
  }
  return !ranges->empty();
}

bool InPageRanges(const std::vector<std::pair<int, int>>& ranges, int page) {
  if (ranges.empty()) return true;
  for (const auto& [first, last] : ranges) {
    if (page >= first && (last == 0 || page <= last)) return true;
  }
  return false;
}

std::string SizeText(double width_mm, double length_mm) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f x %.1f mm", width_mm, length_mm);
  return buf;
}

}  // namespace labelimaging
