// Label format identifiers, the tape width table, conversions and line texts.
#include "papertool/label_format.h"

#include <sys/time.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

#include "common/label_format_id.h"
#include "imaging/label_imaging.h"
#include "papertool/cups_step.h"

namespace papertool {
namespace {

// Cuts towards zero and keeps out-of-range values at the int64 bounds, so
// absurd command-line lengths cannot make the conversion undefined.
int64_t CutToInt64(double value) {
  // NaN fails both range checks below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  // The limit lies a little under 2^63 (about 9.223e18), so a value that passes surely fits the
  // cast.
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// The label format tools' own columns, by the imaging core's tape names.
struct WidthRule {
  // Has to be spelled as FindTape knows it; a name it does not find leaves the row with 0 dots and
  // marked as standard tape.
  const char* tape;
  int64_t max_requested_mm;
  int64_t printable_mm;
};
// Within each kind the rows must stay in rising width, because PickTapeWidthRow stops at the first
// that fits.
constexpr WidthRule kWidthRules[] = {
    {"tzS3.5mm", 5, 2},  {"tzS6mm", 6, 4},  {"tzS9mm", 9, 7},    {"tzS12mm", 12, 10}, {"tzS18mm", 18, 16},
    {"tzS24mm", 24, 22}, {"tzHS6mm", 6, 4}, {"tzHS9mm", 9, 7},   {"tzHS12mm", 12, 9}, {"tzHS18mm", 18, 15},
    {"tzHS24mm", 24, 18},
};

struct Table {
  // The tape_name of the row with the same index points into these characters, so a name must not
  // change once its row is filled.
  std::array<std::string, std::size(kWidthRules)> names;
  std::array<TapeWidthRow, std::size(kWidthRules)> rows;
};

Table MakeTable() {
  Table table;
  for (size_t k = 0; k < std::size(kWidthRules); ++k) {
    const WidthRule& rule = kWidthRules[k];
    const labelimaging::Tape* tape = labelimaging::FindTape(rule.tape);
    std::string& name = table.names[k];
    name = "_" + std::string(rule.tape);
    // Gives every name the same ten characters, so identifiers with a tape have one length:
    // "_tzS6mm" gains three underscores, "_tzHS12mm" one.
    name.resize(10, '_');
    table.rows[k] = {name.c_str(), tape != nullptr && tape->kind == labelimaging::TapeKind::kHeatShrinkTube,
                     rule.max_requested_mm, rule.printable_mm, tape != nullptr ? tape->printable_dots : 0};
  }
  return table;
}

}  // namespace

// The table is built on the first call and then lives until the program ends, so row pointers
// handed out by the lookups below stay valid.
std::span<const TapeWidthRow> TapeWidthTable() {
  static const Table table = MakeTable();
  return table.rows;
}

// There is no lower bound: zero or a negative width gets the narrowest tape, so callers refuse
// those first. A standard width of 7 passes over the limits 5 and 6 and takes the 9 mm row.
const TapeWidthRow* PickTapeWidthRow(int64_t width_mm, bool heat_shrink) {
  for (const TapeWidthRow& row : TapeWidthTable()) {
    if (row.heat_shrink == heat_shrink && row.max_requested_mm >= width_mm) return &row;
  }
  return nullptr;
}

// The pair may stand anywhere, so "Months" asks for tube as well, while the mixed "Hs" does not.
bool IsHeatShrinkName(std::string_view name) {
  return name.find("HS") != std::string_view::npos || name.find("hs") != std::string_view::npos;
}

// Call it once per requested width, as a fitted width may pick another tape: 6 becomes 4 on 6 mm
// tape, and 4 passed in again becomes 2 on 3.5 mm tape. Widths are cut but never raised.
const TapeWidthRow* FitWidthToTape(int64_t* width_mm, bool heat_shrink) {
  const TapeWidthRow* row = PickTapeWidthRow(*width_mm, heat_shrink);
  if (row != nullptr && row->printable_mm < *width_mm) *width_mm = row->printable_mm;
  return row;
}

int64_t FitLengthToTape(int64_t length_mm, bool heat_shrink) {
  const auto longest = static_cast<int64_t>(labelimaging::kCustomLengthMm.max);
  const auto shortest = static_cast<int64_t>(labelimaging::kCustomLengthMm.min);
  const int64_t max_length = heat_shrink ? 500 : longest;
  if (length_mm < shortest) return shortest;
  return length_mm > max_length ? max_length : length_mm;
}

// The match includes the padding underscores, and the leading "_" keeps standard and tube names
// from matching each other.
const TapeWidthRow* FindTapeInText(std::string_view text) {
  for (const TapeWidthRow& row : TapeWidthTable()) {
    if (text.find(row.tape_name) != std::string_view::npos) return &row;
  }
  return nullptr;
}

bool ReadClock(ClockReading* clock) {
  struct timeval tv;
  // On failure the reading is left as it was; the LPRng tool then goes on with a zero reading.
  if (gettimeofday(&tv, nullptr) != 0) return false;
  clock->seconds = tv.tv_sec;
  clock->microseconds = tv.tv_usec;
  return true;
}

// Width and length have the same type, so swapping them would compile and quietly give a wrong
// identifier.
std::string FormLabelFormatId(std::string_view tape_name, size_t name_length, int64_t width_mm, int64_t length_mm,
                              const ClockReading& clock) {
  return labelformatid::Form(tape_name, name_length, width_mm, length_mm, clock.seconds, clock.microseconds);
}

// 50 mm comes to about 353.8 dots and is cut, not rounded, to 353.
int64_t LengthDots180(int64_t length_mm) {
  return CutToInt64(static_cast<double>(length_mm) / kLabelMmDivisor * labelimaging::kDotsPerInch);
}

// 3 mm come off the width before the conversion, so 29 mm is converted as 26 and gives 306. Widths
// under 3 mm give negative dots.
int64_t KdWidthDots300(int64_t width_mm) {
  return CutToInt64((static_cast<double>(width_mm) - 3.0) / kLabelMmDivisor * 300.0);
}

// Here 6 mm come off: 90 mm is converted as 84 and gives 990.
int64_t KdLengthDots300(int64_t length_mm) {
  return CutToInt64((static_cast<double>(length_mm) - 6.0) / kLabelMmDivisor * 300.0);
}

double PrintableWidthPoints(int64_t printable_dots) { return labelimaging::kPointsPerInch * (static_cast<double>(printable_dots) / labelimaging::kDotsPerInch); }

double LengthPoints(int64_t length_mm) { return static_cast<double>(length_mm) / kLabelMmDivisor * labelimaging::kPointsPerInch; }

// The 20 added dots make this 8 points more than PrintableWidthPoints: 205 dots give 90 rather
// than 82.
double PaperWidthPoints(int64_t printable_dots) { return (static_cast<double>(printable_dots) + 20.0) / labelimaging::kDotsPerInch * labelimaging::kPointsPerInch; }

// Divides by kMmPerInch, not by the label divisor that the length conversions use.
int64_t DotsFromBareWidth(int64_t width_mm) {
  // The product is taken as an integer first; callers keep widths small.
  return CutToInt64(static_cast<double>(width_mm * labelimaging::kResolutionDpi) / labelimaging::kMmPerInch);
}

// The name is written unchecked and a line end in it would split the entry, so it has to pass
// IsSafeLabelName first.
std::string FuncFileEntry(std::string_view id, std::string_view name) {
  std::string line;
  line.reserve(id.size() + name.size() + 2);
  line.append(id).append("/").append(name).append("\n");
  return line;
}

std::string PaperInfEntry(std::string_view id, std::string_view name, int64_t first, int64_t second) {
  // Two int64 values need at most 20 characters each, so the numbers always fit; the id and name
  // are appended outside this buffer and may have any length.
  char values[64];
  std::snprintf(values, sizeof values, ":\t%" PRId64 "\t%" PRId64 "\n", first, second);
  std::string line;
  line.append(id).append("/").append(name).append(values);
  return line;
}

std::string ImagingAreaEntry(std::string_view id, double right, double top) {
  // Points are written with a full stop whatever the locale; the tools never
  // call setlocale, so the C locale's "%.2f" gives exactly that.
  char values[160];
  std::snprintf(values, sizeof values, ":\t%.2f\t%.2f\t%.2f\t%.2f\n", 0.0, 0.0, right, top);
  std::string line(id);
  line.append(values);
  return line;
}

// The line end is part of the text because RcFileEdit puts this in place of a whole line.
std::string RcDefaultLine(ModelClass model_class) {
  return model_class == ModelClass::kTape ? "Media=tzS12mm\n" : "MediaSize=29X1\n";
}

bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters,
    // refusing UTF-8 names.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

bool IsSafeLabelName(std::string_view name) {
  return !HasControlCharacter(name) && name.find(':') == std::string_view::npos;
}

int64_t ParseLeadingDecimal(std::string_view text) {
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    int digit = c - '0';
    // Checked before multiplying, since signed overflow is undefined. After 922337203685477580 a
    // digit 7 still gives exactly the int64 maximum, while an 8 saturates.
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return std::numeric_limits<int64_t>::max();
    value = value * 10 + digit;
  }
  return value;
}

// The limit is lower than the LPRng tool's 1024 bytes, so that tool can accept a printer name for
// which it then skips the CUPS step.
bool IsCupsPrinterName(std::string_view printer) {
  // Keeps "<ppd dir>/NAME.ppd" within 1024 bytes.
  constexpr size_t kPrinterNameMax = 1005;
  return !printer.empty() && printer.size() <= kPrinterNameMax && printer.find('/') == std::string_view::npos &&
         !HasControlCharacter(printer);
}

}  // namespace papertool
