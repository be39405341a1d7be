// A custom label format's identifier, the key of its entries in the model
// files and PPDs: "TzL", a ten-character tape name ("_tzS12mm__"), two hex
// digits of the name's length, then width, length and clock digits, and in
// an entry "/" and the format's name. Identifiers without a tape name (the
// kd-series', and those the CUPS tool made on its own before) are 15
// characters, with the name length right after "TzL". Every reader and
// writer of identifiers takes the layout from here; how a reader treats a
// damaged entry stays its own rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace labelformatid {

inline constexpr std::string_view kMarker = "TzL";
inline constexpr size_t kTapeNameOffset = 3;
inline constexpr size_t kTapeNameLength = 10;
inline constexpr size_t kNameLengthOffset = 13;  // two hex digits
inline constexpr size_t kLength = 25;            // with a tape name; "/" and the name follow
// Without a tape name.
inline constexpr size_t kShortNameLengthOffset = 3;
inline constexpr size_t kShortLength = 15;

// The number written as two hex digits at `offset`, -1 when there are no
// two hex digits there (either case is read).
int HexPairAt(std::string_view text, size_t offset);

// The identifier of tape `tape_name` (its ten characters, or empty), a name of
// `name_length` characters, `width_mm` and `length_mm`, and the clock's low
// digits, in upper-case hex: "%s%s%02X%02X%03X%01X%04X" with "TzL" first, the
// length modulo 4096, the seconds modulo 16 and the microseconds modulo 65536.
std::string Form(std::string_view tape_name, size_t name_length, int64_t width_mm, int64_t length_mm, int64_t seconds,
                 int64_t microseconds);

// The tape name in an identifier that carries one ("TzL_tzS12mm__..." gives
// "tzS12mm", padding dropped); empty when it carries none.
std::string_view TapeItemOf(std::string_view id);

}  // namespace labelformatid
