// Page sizes of label formats in dots.
#include "cupsfilter/paper_size.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "common/label_format_id.h"
#include "imaging/label_imaging.h"
#include "imaging/page_units.h"

namespace cupsfilter {
namespace {

// Converts between the ways a label's size is written: lines of paper information text, PPD
// points, custom size strings and item names. LookupPaperSize is the base, walking the text line
// by line to the first match. NarrowestTapeFor and TapeForWidth go through the tape table and ask
// it about each candidate, so a tape counts only when the text has a usable line for it. The
// functions keep no state and report failure by their result: false, a PaperLookup value, 0 or an
// empty string.
bool ParseInt(std::string_view text, int* value) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  // from_chars takes no leading space or plus sign, and the end check refuses text behind the
  // number. "70x" fails, although *value already holds 70.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Calls fn for each line until it returns false. A last line without a newline is still visited,
// and a final newline adds no empty line.
template <typename Fn>
void ForEachLine(std::string_view text, Fn fn) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (!fn(text.substr(0, end))) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// Splits "<key>:\t<width>\t<height>".
bool SplitPaperLine(std::string_view line, std::string_view* key, std::string_view* values) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  *key = line.substr(0, colon);
  *values = line.substr(colon + 1);
  return true;
}

// Text before the first tab is ignored, and the second number runs to the end of the line, so a
// third field makes the line fail. *size_out is written only when both numbers parse.
bool ParseValues(std::string_view values, PaperSize* size_out) {
  const size_t tab1 = values.find('\t');
  if (tab1 == std::string_view::npos) return false;
  const size_t tab2 = values.find('\t', tab1 + 1);
  if (tab2 == std::string_view::npos) return false;
  PaperSize size;
  if (!ParseInt(values.substr(tab1 + 1, tab2 - tab1 - 1), &size.width) ||
      !ParseInt(values.substr(tab2 + 1), &size.height)) {
    return false;
  }
  *size_out = size;
  return true;
}

}  // namespace

// Read *size only after kFound: a line whose numbers are zero or negative fills it and still gives
// kBadLine.
PaperLookup LookupPaperSize(std::string_view paperinf, std::string_view media, PaperSize* size) {
  PaperLookup result = PaperLookup::kNotFound;
  // Without this, a line that starts with its colon would match through its empty key.
  if (media.empty()) return result;
  ForEachLine(paperinf, [&](std::string_view line) {
    std::string_view key, values;
    if (!SplitPaperLine(line, &key, &values)) return true;
    // The length test guards the index behind it. The "/" must follow directly, so an identifier
    // one character short does not match the longer one.
    const bool match = key == media || (media.starts_with(labelformatid::kMarker) && key.size() > media.size() &&
                                        key.starts_with(media) && key[media.size()] == '/');
    if (!match) return true;
    // ParseValues has to run first, as the comparisons read what it wrote. A bad line ends the
    // search too; a later good line with the same key is not tried.
    result =
        ParseValues(values, size) && size->width > 0 && size->height > 0 ? PaperLookup::kFound : PaperLookup::kBadLine;
    return false;  // the first matching line wins
  });
  return result;
}

// A point is 180 / 72 = 2.5 dots. The width is rounded, 28.00 points giving 70; the length is cut,
// 141.52 points giving 353.8 and so 353. The small addend keeps a product that lands just under a
// whole number from losing a line.
PaperSize PaperSizeFromArea(const PpdArea& area) {
  PaperSize size;
  size.width = static_cast<int>(std::lround((area.right - area.left) * labelimaging::kDotsPerInch / labelimaging::kPointsPerInch));
  // The label format tools cut the length in dots to a whole number and
  // write its points rounded to two decimals; cutting again gives the same
  // number of lines as their paper information line.
  size.height = static_cast<int>(std::floor((area.top - area.bottom) * labelimaging::kDotsPerInch / labelimaging::kPointsPerInch + 1e-6));
  return size;
}

// The name cut from the identifier counts only if the tape table knows it.
std::string TapeItemOfId(std::string_view id) {
  const std::string_view tape = labelformatid::TapeItemOf(id);
  return !tape.empty() && labelimaging::FindTape(tape) != nullptr ? std::string(tape) : std::string();
}

// One pass keeps two candidates: the narrowest tape that holds the width and the widest of all as
// the fallback. With tapes of 50, 70 and 128 dots, a width of 51 takes the 70 and a width of 205
// takes the 128.
std::string NarrowestTapeFor(std::string_view paperinf, int width) {
  std::string best, widest;
  int best_width = 0, widest_width = 0;
  for (const labelimaging::Tape& tape : labelimaging::Tapes()) {
    if (tape.kind != labelimaging::TapeKind::kTape) continue;
    const std::string_view item = tape.name;
    PaperSize size;
    if (LookupPaperSize(paperinf, item, &size) != PaperLookup::kFound) continue;
    if (size.width > widest_width) {
      widest = item;
      widest_width = size.width;
    }
    if (size.width >= width && (best.empty() || size.width < best_width)) {
      best = item;
      best_width = size.width;
    }
  }
  return best.empty() ? widest : best;
}

double ItemWidthMm(std::string_view item) {
  if (const labelimaging::Tape* tape = labelimaging::FindTape(item)) return tape->sold_width_mm;
  // The flat label is no tape: its width is in its name.
  for (std::string_view prefix : {"tzFL"}) {
    if (!item.starts_with(prefix)) continue;
    std::string_view rest = item.substr(prefix.size());
    // For "tzFL21x45mm" the digits end at the "x", leaving 21. A name with no number, or with
    // nothing behind it, gives 0.
    const size_t end = rest.find_first_not_of("0123456789.");
    if (end == 0 || end == std::string_view::npos) return 0;
    // atof needs a terminated string, which a view does not promise.
    const std::string number(rest.substr(0, end));
    return std::atof(number.c_str());
  }
  return 0;
}

// The unit is stripped first, then the rest is split at the first "x". The outputs are written
// only once both numbers have passed.
bool ParseCustomSize(std::string_view text, double* width_mm, double* length_mm) {
  if (text.size() < 8 || (text.substr(0, 7) != "Custom." && text.substr(0, 7) != "custom.")) return false;
  text.remove_prefix(7);
  constexpr double kMmPerPoint = labelimaging::kMmPerInch / labelimaging::kPointsPerInch;
  double factor = kMmPerPoint;  // points
  static constexpr std::pair<std::string_view, double> kUnits[] = {
      {"mm", 1.0}, {"cm", 10.0}, {"in", labelimaging::kMmPerInch}, {"pt", kMmPerPoint}};
  for (const auto& [unit, f] : kUnits) {
    if (text.size() > unit.size() && text.ends_with(unit)) {
      text.remove_suffix(unit.size());
      factor = f;
      break;
    }
  }
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  double values[2];
  const std::string_view parts[2] = {text.substr(0, x), text.substr(x + 1)};
  for (int i = 0; i < 2; ++i) {
    auto [end, ec] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), values[i]);
    // Written as !(v > 0) so that "nan", which from_chars accepts, is refused as well; the upper
    // bound also stops "inf".
    if (parts[i].empty() || ec != std::errc() || end != parts[i].data() + parts[i].size() || !(values[i] > 0) ||
        values[i] > 1e6) {
      return false;
    }
  }
  *width_mm = values[0] * factor;
  *length_mm = values[1] * factor;
  // CUPS turns an IPP media-size (hundredths of mm) into whole points, cut
  // down: a whole number of points stands for the whole millimetre that
  // lies within that point, if one does (226 pt -> 80 mm).
  if (factor == kMmPerPoint) {
    // 34 points are 11.99 mm; the nearest whole millimetre, 12, is 34.02 points and lies within
    // that point, so 12 is taken. 35 points are 12.35 mm, but 12 mm lies below 35 points, so the
    // value stays. Each side is decided by itself.
    for (int i = 0; i < 2; ++i) {
      if (values[i] != std::floor(values[i])) continue;
      const double mm = std::round(values[i] * factor);
      const double pt = mm / factor;
      if (pt >= values[i] - 1e-6 && pt < values[i] + 1) (i == 0 ? *width_mm : *length_mm) = mm;
    }
  }
  return true;
}

std::string TapeForWidth(std::string_view paperinf, double width_mm, bool heat_shrink) {
  std::string best;
  // Starting at the limit makes the first candidate pass the 1 mm test too; the small excess keeps
  // a miss of exactly 1 mm inside despite rounding.
  double best_miss = 1.0 + 1e-6;
  for (const labelimaging::Tape& tape : labelimaging::Tapes()) {
    if ((tape.kind == labelimaging::TapeKind::kHeatShrinkTube) != heat_shrink) continue;
    const std::string_view item = tape.name;
    PaperSize size;
    if (LookupPaperSize(paperinf, item, &size) != PaperLookup::kFound) continue;
    const double miss = std::fabs(tape.sold_width_mm - width_mm);
    // On equal misses the later tape in the table wins.
    if (miss <= best_miss) {
      best = item;
      best_miss = miss;
    }
  }
  return best;
}

bool IsSafeMediaName(std::string_view name) {
  if (name.empty() || name.size() > 500) return false;
  for (char c : name) {
    // Leaves out the colon, slash, tab and newline that structure paper information text. Plain
    // ranges keep the answer independent of the locale.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace cupsfilter
