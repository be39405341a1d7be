// The function file reader.
#include "common/func_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "common/debug_log.h"
#include "common/file_util.h"
#include "common/label_format_id.h"
#include "common/line_text.h"
#include "common/report.h"

namespace tzstore {
namespace {

constexpr size_t kIdLength = labelformatid::kLength;
constexpr size_t kMaxTapeText = 32;

// Enables every item named in "{name,name,...}"; names without a match are
// ignored. A list without its closing bracket ends at the last comma.
void EnableItems(Param* pParam, const char* pszValue) {
  if (pszValue[0] != '{') return;
  const char* p = pszValue + 1;
  for (;;) {
    const char* end = std::strchr(p, ',');
    bool last = false;
    if (end == nullptr) {
      end = std::strchr(p, '}');
      if (end == nullptr) return;
      last = true;
    }
    size_t len = static_cast<size_t>(end - p);
    for (int k = 0; k < pParam->nItemCount && k < kMaxItems; ++k) {
      const char* item = pParam->ppszItem[k];
      if (std::strlen(item) == len && std::strncmp(item, p, len) == 0) pParam->nEnable[k] = 1;
    }
    if (last) return;
    p = end + 1;
  }
}

}  // namespace

void EntrySelectRange(Param* pParam, const char* pszValue) {
  if (pszValue[0] != '{' || pszValue[1] != '"') return;
  const char* tilde = std::strchr(pszValue + 1, '~');
  if (tilde == nullptr) return;
  const char* close = std::strchr(tilde + 1, '"');
  if (close == nullptr) return;
  // The upper text ends at the quote; ParseDecimal stops there by itself.
  int32_t lower = ParseDecimal(std::string(pszValue + 2, tilde).c_str());
  int32_t upper = ParseDecimal(std::string(tilde + 1, close).c_str());
  if (lower > upper) std::swap(lower, upper);
  pParam->nMin = static_cast<int16_t>(lower);
  pParam->nMax = static_cast<int16_t>(upper);
}

bool ParseCustomTapeLine(const char* pszLine, CustomTape* pTape) {
  size_t len = std::strlen(pszLine);
  if (len <= kIdLength) return false;
  const int digits = labelformatid::HexPairAt(std::string_view(pszLine, len), labelformatid::kNameLengthOffset);
  if (digits < 0) return false;
  if (pszLine[kIdLength] != '/') return false;
  // A name shorter than its length field is taken as far as it goes.
  size_t name_len = static_cast<size_t>(digits);
  size_t available = len - kIdLength - 1;
  if (name_len > available) name_len = available;
  if (name_len > kMaxTapeText) return false;
  std::memcpy(pTape->szName, pszLine + kIdLength + 1, name_len);
  pTape->szName[name_len] = '\0';
  std::memcpy(pTape->szId, pszLine, kIdLength);
  pTape->szId[kIdLength] = '\0';
  return true;
}

void AddCustomTape(CustomTapeList* pList, const char* pszName, const char* pszId) {
  if (std::strlen(pszName) > kMaxTapeText || std::strlen(pszId) > kMaxTapeText) return;
  for (const CustomTape& t : pList->tapes) {
    if (std::strcmp(t.szName, pszName) == 0 || std::strcmp(t.szId, pszId) == 0) return;
  }
  CustomTape tape{};
  std::strcpy(tape.szName, pszName);
  std::strcpy(tape.szId, pszId);
  pList->tapes.push_back(tape);
}

int LoadFuncFile(const char* pszPath, RcInfo* pRcInfo, CustomTapeList* pList) {
  fileutil::UniqueFile fp(std::fopen(pszPath, "r"));
  if (!fp) return ReportError(ERR_CANNOT_OPEN_FILE, pszPath);

  bool in_section = false;
  char line[kLineSize];
  char value[kLineSize];
  while (ReadLine(line, sizeof line, fp.get())) {
    // Custom tape lines count in any section, even inside a comment, and keep
    // the blanks of their names: look before anything is stripped.
    if (const char* marker = std::strstr(line, labelformatid::kMarker.data())) {
      CustomTape tape;
      if (ParseCustomTapeLine(marker, &tape)) AddCustomTape(pList, tape.szName, tape.szId);
    }
    StripBlanks(line);
    if (line[0] == '\0' || line[0] == '#') continue;
    if (line[0] == '[') {
      in_section = std::strcmp(line, "[SelectionItem]") == 0;
      continue;
    }
    if (!in_section) continue;

    int index = SplitKeyValue(line, value, sizeof value);
    int type = GetParamType(index, pRcInfo);
    DebugTrace("LoadFuncFile: index(%d) type(%d)\n", index, type);
    if (type == PARAM_TYPE_LIST || type == PARAM_TYPE_LIST2) {
      EnableItems(&pRcInfo->pParamList[index], value);
    } else if (type == PARAM_TYPE_NUMERIC) {
      EntrySelectRange(&pRcInfo->pParamList[index], value);
    }
  }
  // A read error (a directory, a failing disk) is not an empty file: the
  // settings would silently fall back to the defaults.
  if (std::ferror(fp.get())) return ReportError(ERR_CANNOT_OPEN_FILE, pszPath);
  return 0;
}

}  // namespace tzstore
