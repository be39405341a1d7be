// Line functions shared by the function file and rc file readers.
#include "common/line_text.h"

#include <cstring>

#include "common/option_table.h"

namespace tzstore {

bool ReadLine(char* pszBuf, int nSize, std::FILE* fp) {
  if (std::fgets(pszBuf, nSize, fp) == nullptr) return false;
  char* nl = std::strchr(pszBuf, '\n');
  if (nl != nullptr) *nl = '\0';
  return true;
}

void StripBlanks(char* pszLine) {
  char* out = pszLine;
  for (const char* in = pszLine; *in != '\0'; ++in) {
    if (*in != ' ' && *in != '\t') *out++ = *in;
  }
  *out = '\0';
}

int SplitKeyValue(const char* pszLine, char* pszValue, size_t nValueSize) {
  const char* eq = std::strchr(pszLine, '=');
  if (eq == nullptr) return -2;
  if (nValueSize > 0) {
    size_t len = std::strlen(eq + 1);
    if (len >= nValueSize) len = nValueSize - 1;
    std::memcpy(pszValue, eq + 1, len);
    pszValue[len] = '\0';
  }
  size_t key_len = static_cast<size_t>(eq - pszLine);
  for (int i = 0; i < kParamCount; ++i) {
    const char* name = BuiltInParamName(i);
    if (std::strlen(name) == key_len && std::strncmp(name, pszLine, key_len) == 0) return i;
  }
  return -1;
}

int32_t ParseDecimal(const char* pszText) {
  const char* p = pszText;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

}  // namespace tzstore
