// What both label format tools share about one custom label format: its
// identifier, the tape width table, the unit conversions and the text of the
// lines they write into the model's files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <span>
#include <string_view>

#include "imaging/model_table.h"
#include "imaging/page_units.h"

namespace papertool {

inline constexpr int kLabelNameMax = 32;      // characters of a label format name
inline constexpr int kLineBufferSize = 1024;  // line buffer of the model files

inline constexpr double kLabelMmDivisor = labelimaging::kLabelMmPerInch;

// The kinds of model: the three kd-series models, then every tape model.
using ModelClass = labelimaging::ModelKind;

// A tape as the label format tools see it: the tape of the imaging core's
// table, with the widths a format asks for.
struct TapeWidthRow {
  const char* tape_name;     // "_" and the tape's name, padded with "_" to ten characters
  bool heat_shrink;          // kind HS (heat-shrink tube) rather than S
  int64_t max_requested_mm;  // largest requested width this tape takes
  int64_t printable_mm;
  int64_t printable_dots;  // the tape's, from the imaging core
};

// Six standard tapes, then five heat-shrink tubes; no row for 36 mm tape.
std::span<const TapeWidthRow> TapeWidthTable();

// The first row of the given kind, in table order, that takes the width;
// nullptr when the width is wider than every tape of that kind.
const TapeWidthRow* PickTapeWidthRow(int64_t width_mm, bool heat_shrink);

// A name that asks for heat-shrink tube ("HS" or "hs" in it).
bool IsHeatShrinkName(std::string_view name);

// Fits a requested width to its tape: the row that takes it, with the width
// cut down to the row's printable millimetres. nullptr, and the width left
// alone, when no tape of that kind is that wide.
const TapeWidthRow* FitWidthToTape(int64_t* width_mm, bool heat_shrink);

// A requested length held within what a tape takes: 4 mm to 1000 mm, 500 mm
// on heat-shrink tube.
int64_t FitLengthToTape(int64_t length_mm, bool heat_shrink);

// The first row, in table order, whose tape name occurs in the text.
const TapeWidthRow* FindTapeInText(std::string_view text);

// One reading of the wall clock; its low digits keep two formats of equal
// name and size apart.
struct ClockReading {
  int64_t seconds = 0;
  int64_t microseconds = 0;
};
[[nodiscard]] bool ReadClock(ClockReading* clock);

// "TzL", the tape name (may be empty), then the name length, width, length
// modulo 4096 and the clock digits in upper-case hex. 25 characters with a
// tape name, 15 without, as long as the width stays below 256.
std::string FormLabelFormatId(std::string_view tape_name, size_t name_length, int64_t width_mm, int64_t length_mm,
                              const ClockReading& clock);

// Conversions; integers are cut towards zero (and held within int64 range).
int64_t LengthDots180(int64_t length_mm);
int64_t KdWidthDots300(int64_t width_mm);
int64_t KdLengthDots300(int64_t length_mm);
double PrintableWidthPoints(int64_t printable_dots);
double LengthPoints(int64_t length_mm);
double PaperWidthPoints(int64_t printable_dots);
int64_t DotsFromBareWidth(int64_t width_mm);

// Line writers: each gives one whole line, line end included.
std::string FuncFileEntry(std::string_view id, std::string_view name);
std::string PaperInfEntry(std::string_view id, std::string_view name, int64_t first, int64_t second);
std::string ImagingAreaEntry(std::string_view id, double right, double top);
std::string RcDefaultLine(ModelClass model_class);

// The default page size of the tape models' CUPS queues.
inline constexpr char kDefaultPageSizeName[] = "tzS12mm";

// Names reach PPD, function and paper information lines, so they must not
// carry a line end or other control character, nor the colon that ends a
// paper information key.
bool IsSafeLabelName(std::string_view name);
bool HasControlCharacter(std::string_view text);

// Reads a decimal number from the leading digits of the text; anything after
// them is ignored and no digits give 0. Saturates instead of overflowing.
int64_t ParseLeadingDecimal(std::string_view text);

}  // namespace papertool
