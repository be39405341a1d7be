// Label format identifiers, the tape width table, conversions and line texts.
#include "papertool/label_format.h"
#include "papertool/cups_step.h"

#include <sys/time.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

namespace papertool {
namespace {

// Cuts towards zero and keeps out-of-range values at the int64 bounds, so
// absurd command-line lengths cannot make the conversion undefined.
int64_t CutToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace

const TapeWidthRow* PickTapeWidthRow(int64_t nWidthMm, bool bHeatShrink) {
  for (const TapeWidthRow& row : TapeWidthTable) {
    if (row.bHeatShrink == bHeatShrink && row.nMaxRequestedMm >= nWidthMm) return &row;
  }
  return nullptr;
}

bool IsHeatShrinkName(std::string_view name) {
  return name.find("HS") != std::string_view::npos || name.find("hs") != std::string_view::npos;
}

const TapeWidthRow* FitWidthToTape(int64_t* pWidthMm, bool bHeatShrink) {
  const TapeWidthRow* row = PickTapeWidthRow(*pWidthMm, bHeatShrink);
  if (row != nullptr && row->nPrintableMm < *pWidthMm) *pWidthMm = row->nPrintableMm;
  return row;
}

int64_t FitLengthToTape(int64_t nLengthMm, bool bHeatShrink) {
  const int64_t nMax = bHeatShrink ? 500 : 1000;
  if (nLengthMm < 4) return 4;
  return nLengthMm > nMax ? nMax : nLengthMm;
}

const TapeWidthRow* FindTapeInText(std::string_view text) {
  for (const TapeWidthRow& row : TapeWidthTable) {
    if (text.find(row.pszTapeName) != std::string_view::npos) return &row;
  }
  return nullptr;
}

bool ReadClock(ClockReading* pClock) {
  struct timeval tv;
  if (gettimeofday(&tv, nullptr) != 0) return false;
  pClock->nSeconds = tv.tv_sec;
  pClock->nMicroseconds = tv.tv_usec;
  return true;
}

std::string FormLabelFormatId(std::string_view tapeName, size_t nNameLength, int64_t nWidthMm,
                              int64_t nLengthMm, const ClockReading& clock) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "TzL%.*s%02" PRIX64 "%02" PRIX64 "%03" PRIX64 "%01" PRIX64 "%04" PRIX64,
                static_cast<int>(tapeName.size()), tapeName.data(), static_cast<uint64_t>(nNameLength),
                static_cast<uint64_t>(nWidthMm), static_cast<uint64_t>(nLengthMm) % 4096,
                static_cast<uint64_t>(clock.nSeconds) % 16, static_cast<uint64_t>(clock.nMicroseconds) % 65536);
  return buf;
}

int64_t LengthDots180(int64_t nLengthMm) {
  return CutToInt64(static_cast<double>(nLengthMm) / kLabelMmDivisor * 180.0);
}

int64_t KdWidthDots300(int64_t nWidthMm) {
  return CutToInt64((static_cast<double>(nWidthMm) - 3.0) / kLabelMmDivisor * 300.0);
}

int64_t KdLengthDots300(int64_t nLengthMm) {
  return CutToInt64((static_cast<double>(nLengthMm) - 6.0) / kLabelMmDivisor * 300.0);
}

double PrintableWidthPoints(int64_t nPrintableDots) {
  return 72.0 * (static_cast<double>(nPrintableDots) / 180.0);
}

double LengthPoints(int64_t nLengthMm) { return static_cast<double>(nLengthMm) / kLabelMmDivisor * 72.0; }

double PaperWidthPoints(int64_t nPrintableDots) {
  return (static_cast<double>(nPrintableDots) + 20.0) / 180.0 * 72.0;
}

int64_t DotsFromBareWidth(int64_t nWidthMm) {
  // The product is taken as an integer first; callers keep widths small.
  return CutToInt64(static_cast<double>(nWidthMm * 180) / 25.4);
}

std::string FuncFileEntry(std::string_view id, std::string_view name) {
  std::string line;
  line.reserve(id.size() + name.size() + 2);
  line.append(id).append("/").append(name).append("\n");
  return line;
}

std::string PaperInfEntry(std::string_view id, std::string_view name, int64_t nFirst, int64_t nSecond) {
  char values[64];
  std::snprintf(values, sizeof values, ":\t%" PRId64 "\t%" PRId64 "\n", nFirst, nSecond);
  std::string line;
  line.append(id).append("/").append(name).append(values);
  return line;
}

std::string ImagingAreaEntry(std::string_view id, double dRight, double dTop) {
  // Points are written with a full stop whatever the locale; the tools never
  // call setlocale, so the C locale's "%.2f" gives exactly that.
  char values[160];
  std::snprintf(values, sizeof values, ":\t%.2f\t%.2f\t%.2f\t%.2f\n", 0.0, 0.0, dRight, dTop);
  std::string line(id);
  line.append(values);
  return line;
}

std::string RcDefaultLine(int32_t nModelClass) {
  return nModelClass == MODEL_CLASS_TAPE ? "Media=tzS12mm\n" : "MediaSize=29X1\n";
}

bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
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
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return std::numeric_limits<int64_t>::max();
    value = value * 10 + digit;
  }
  return value;
}

bool IsCupsPrinterName(std::string_view printer) {
  // Keeps "<ppd dir>/NAME.ppd" within 1024 bytes.
  constexpr size_t kPrinterNameMax = 1005;
  return !printer.empty() && printer.size() <= kPrinterNameMax && printer.find('/') == std::string_view::npos &&
         !HasControlCharacter(printer);
}

}  // namespace papertool
