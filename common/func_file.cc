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
void EnableItems(Param* param, const char* value) {
  if (value[0] != '{') return;
  const char* p = value + 1;
  for (;;) {
    const char* end = std::strchr(p, ',');
    bool last = false;
    if (end == nullptr) {
      end = std::strchr(p, '}');
      if (end == nullptr) return;
      last = true;
    }
    size_t len = static_cast<size_t>(end - p);
    for (int k = 0; k < param->item_count && k < kMaxItems; ++k) {
      const char* item = param->items[k];
      if (std::strlen(item) == len && std::strncmp(item, p, len) == 0) param->enabled[k] = true;
    }
    if (last) return;
    p = end + 1;
  }
}

}  // namespace

void EntrySelectRange(Param* param, const char* value) {
  if (value[0] != '{' || value[1] != '"') return;
  const char* tilde = std::strchr(value + 1, '~');
  if (tilde == nullptr) return;
  const char* close = std::strchr(tilde + 1, '"');
  if (close == nullptr) return;
  // The upper text ends at the quote; ParseDecimal stops there by itself.
  int32_t lower = ParseDecimal(std::string(value + 2, tilde).c_str());
  int32_t upper = ParseDecimal(std::string(tilde + 1, close).c_str());
  if (lower > upper) std::swap(lower, upper);
  param->min = static_cast<int16_t>(lower);
  param->max = static_cast<int16_t>(upper);
}

bool ParseCustomTapeLine(const char* line, CustomTape* tape) {
  size_t len = std::strlen(line);
  if (len <= kIdLength) return false;
  const int digits = labelformatid::HexPairAt(std::string_view(line, len), labelformatid::kNameLengthOffset);
  if (digits < 0) return false;
  if (line[kIdLength] != '/') return false;
  // A name shorter than its length field is taken as far as it goes.
  size_t name_len = static_cast<size_t>(digits);
  size_t available = len - kIdLength - 1;
  if (name_len > available) name_len = available;
  if (name_len > kMaxTapeText) return false;
  std::memcpy(tape->name, line + kIdLength + 1, name_len);
  tape->name[name_len] = '\0';
  std::memcpy(tape->id, line, kIdLength);
  tape->id[kIdLength] = '\0';
  return true;
}

void AddCustomTape(CustomTapeList* list, const char* name, const char* id) {
  if (std::strlen(name) > kMaxTapeText || std::strlen(id) > kMaxTapeText) return;
  for (const CustomTape& t : list->tapes) {
    if (std::strcmp(t.name, name) == 0 || std::strcmp(t.id, id) == 0) return;
  }
  CustomTape tape{};
  std::strcpy(tape.name, name);
  std::strcpy(tape.id, id);
  list->tapes.push_back(tape);
}

StoreError LoadFuncFile(const char* path, RcInfo* rc_info, CustomTapeList* list) {
  fileutil::UniqueFile fp(std::fopen(path, "r"));
  if (!fp) return ReportError(StoreError::kCannotOpenFile, path);

  bool in_section = false;
  char line[kLineSize];
  char value[kLineSize];
  while (ReadLine(line, sizeof line, fp.get())) {
    // Custom tape lines count in any section, even inside a comment, and keep
    // the blanks of their names: look before anything is stripped.
    if (const char* marker = std::strstr(line, labelformatid::kMarker.data())) {
      CustomTape tape;
      if (ParseCustomTapeLine(marker, &tape)) AddCustomTape(list, tape.name, tape.id);
    }
    StripBlanks(line);
    if (line[0] == '\0' || line[0] == '#') continue;
    if (line[0] == '[') {
      in_section = std::strcmp(line, "[SelectionItem]") == 0;
      continue;
    }
    if (!in_section) continue;

    int index = SplitKeyValue(line, value, sizeof value);
    ParamType type = GetParamType(index, rc_info);
    DebugTrace("LoadFuncFile: index(%d) type(%d)\n", index, static_cast<int>(type));
    if (type == ParamType::kList || type == ParamType::kList2) {
      EnableItems(&rc_info->param_list[index], value);
    } else if (type == ParamType::kNumeric) {
      EntrySelectRange(&rc_info->param_list[index], value);
    }
  }
  // A read error (a directory, a failing disk) is not an empty file: the
  // settings would silently fall back to the defaults.
  if (std::ferror(fp.get())) return ReportError(StoreError::kCannotOpenFile, path);
  return StoreError::kNone;
}

}  // namespace tzstore
