// Line functions shared by the function file and rc file readers.
#include "common/line_text.h"

#include <cstring>

#include "common/option_table.h"

namespace tzstore {

// Takes setting-file lines apart in buffers the caller owns, with no allocation and no state
// between calls. Keys are matched exactly as written, so blanks have to be stripped before
// SplitKeyValue sees the line.
bool ReadLine(char* buf, int size, std::FILE* fp) {
  if (std::fgets(buf, size, fp) == nullptr) return false;
  char* nl = std::strchr(buf, '\n');
  if (nl != nullptr) *nl = '\0';
  return true;
}

void StripBlanks(char* line) {
  char* out = line;
  for (const char* in = line; *in != '\0'; ++in) {
    if (*in != ' ' && *in != '\t') *out++ = *in;
  }
  *out = '\0';
}

int SplitKeyValue(const char* line, char* value, size_t value_size) {
  const char* eq = std::strchr(line, '=');
  if (eq == nullptr) return -2;
  if (value_size > 0) {
    size_t len = std::strlen(eq + 1);
    if (len >= value_size) len = value_size - 1;
    std::memcpy(value, eq + 1, len);
    value[len] = '\0';
  }
  size_t key_len = static_cast<size_t>(eq - line);
  for (int i = 0; i < kParamCount; ++i) {
    const char* name = BuiltInParamName(i);
    // The key is not zero-terminated, so its length is compared too; otherwise "Cop=3" would match
    // "Copies" on its first three characters.
    if (std::strlen(name) == key_len && std::strncmp(name, line, key_len) == 0) return i;
  }
  return -1;
}

int32_t ParseDecimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Unsigned arithmetic makes overflow wrap instead of being undefined: 4294967296 comes out as 0.
  uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

}  // namespace tzstore
