// Forming and reading label format identifiers.
#include "common/label_format_id.h"

#include <cinttypes>
#include <cstdio>

namespace labelformatid {
namespace {

// Writes identifiers with one snprintf and reads them back by fixed offsets, keeping no state.
// HexDigit gives -1 for a character outside both hex ranges, which lets HexPairAt refuse a pair
// when either half fails.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int HexPairAt(std::string_view text, size_t offset) {
  if (text.size() < offset + 2) return -1;
  const int hi = HexDigit(text[offset]), lo = HexDigit(text[offset + 1]);
  if (hi < 0 || lo < 0) return -1;
  return hi * 16 + lo;
}

std::string Form(std::string_view tape_name, size_t name_length, int64_t width_mm, int64_t length_mm, int64_t seconds,
                 int64_t microseconds) {
  char buf[96];
  // The precision bounds the tape name, since a string_view need not end in a zero. The modulo
  // keeps the length at three digits: 4146 becomes 50 and prints as 032. Name length and width
  // must stay within 255 to fill exactly two.
  std::snprintf(buf, sizeof buf, "TzL%.*s%02" PRIX64 "%02" PRIX64 "%03" PRIX64 "%01" PRIX64 "%04" PRIX64,
                static_cast<int>(tape_name.size()), tape_name.data(), static_cast<uint64_t>(name_length),
                static_cast<uint64_t>(width_mm), static_cast<uint64_t>(length_mm) % 4096,
                static_cast<uint64_t>(seconds) % 16, static_cast<uint64_t>(microseconds) % 65536);
  return buf;
}

std::string_view TapeItemOf(std::string_view id) {
  if (!id.starts_with(kMarker) || id.size() < kTapeNameOffset + kTapeNameLength) return {};
  std::string_view tape = id.substr(kTapeNameOffset, kTapeNameLength);
  if (tape.front() != '_') return {};
  tape.remove_prefix(1);
  while (!tape.empty() && tape.back() == '_') tape.remove_suffix(1);
  return tape;
}

}  // namespace labelformatid
