// Line functions shared by the function file and rc file readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tzstore {

inline constexpr int kLineSize = 1024;  // at most 1023 characters a line

// Reads one line of at most size - 1 characters, stopping after a newline,
// and cuts it at its newline. A longer line comes back in pieces. Gives false
// at end of file (no line read).
[[nodiscard]] bool ReadLine(char* buf, int size, std::FILE* fp);

// Removes every space and tab, wherever it stands.
void StripBlanks(char* line);

// Splits "key=value": copies the value into value (value_size bytes) and
// gives the index of the parameter named by the key, -1 for an unknown key,
// -2 for a line without "=".
int SplitKeyValue(const char* line, char* value, size_t value_size);

// Reads a decimal integer: optional blanks, optional sign, digits; stops at
// the first other character; no digits give 0. Wraps to 32 bits.
int32_t ParseDecimal(const char* text);

}  // namespace tzstore
