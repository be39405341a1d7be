// The rc file reader and writer, and setting single values.
#include "common/rc_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/debug_log.h"
#include "common/file_util.h"
#include "common/line_text.h"
#include "common/replacement_file.h"
#include "common/report.h"

namespace tzstore {

// Reads an rc file into an RcInfo, applies single values to it and writes it back as text.
// LoadRcFile takes the printer name from the bracketed header, then hands each known entry to
// SelectParamItem or SetNumericalParam by the parameter's type. Both run unchecked there, so min,
// max and the enabled flags play no part in loading. The record changes line by line, so a load
// that fails keeps what was already applied. SaveRcFile builds the full text before it touches the
// disk.
SetResult SetNumericalParam(int index, const char* text, RcInfo* rc_info, bool checked) {
  Param& p = rc_info->param_list[index];
  int32_t number = ParseDecimal(text);
  SetResult result = SetResult::kSet;
  if (!checked || (p.min <= number && number <= p.max)) {
    p.value = static_cast<int16_t>(number);
  } else {
    result = SetResult::kOutOfRange;
  }
  DebugLog("SetNumericalParam: check(%d) index(%d) val(%d) min(%d) max(%d) nResult(%d)\n", checked ? 1 : 0, index,
           number, p.min, p.max, static_cast<int>(result));
  return result;
}

SetResult SelectParamItem(int index, const char* item, RcInfo* rc_info, bool checked) {
  Param& p = rc_info->param_list[index];
  for (int k = 0; k < p.item_count; ++k) {
    if (std::strcmp(p.items[k], item) != 0) continue;
    // A refusal also drops the earlier selection: the index becomes -1, while an unknown name
    // leaves it alone.
    if (checked && !p.enabled[k]) {
      p.index = -1;
      return SetResult::kNotEnabled;
    }
    p.index = static_cast<int16_t>(k);
    return SetResult::kSet;
  }
  return SetResult::kNoSuchItem;
}

StoreError LoadRcFile(const char* path, RcInfo* rc_info) {
  fileutil::UniqueFile fp(std::fopen(path, "r"));
  if (!fp) return ReportError(StoreError::kCannotOpenFile, path);

  bool header_seen = false;
  char line[kLineSize];
  char value[kLineSize];
  while (ReadLine(line, sizeof line, fp.get())) {
    StripBlanks(line);
    // Blanks are gone by now, so an indented "#" or "[" is recognised too.
    if (line[0] == '\0' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (header_seen) return ReportError(StoreError::kInvalidPrinterName);
      const char* name = line + 1;
      const char* close = std::strchr(name, ']');
      // Without a closing bracket the rest of the line is the name: "[abc" gives length 3.
      size_t len = close != nullptr ? static_cast<size_t>(close - name) : std::strlen(name);
      if (len == 0 || len >= sizeof rc_info->printer_name) return ReportError(StoreError::kInvalidPrinterName);
      std::memcpy(rc_info->printer_name, name, len);
      rc_info->printer_name[len] = '\0';
      header_seen = true;
      continue;
    }
    if (!header_seen) return ReportError(StoreError::kInvalidPrinterName);

    int index = SplitKeyValue(line, value, sizeof value);
    // Keeps param_list from being indexed outside the table; such a line is skipped, not reported.
    if (index < 0 || index >= kParamCount) continue;
    ParamType type = GetParamType(index, rc_info);
    if (type == ParamType::kList || type == ParamType::kList2) {
      // A Media value that names no item is kept as text, and index -1 makes FormatRcFile write
      // that text back. In the other lists an unknown name changes nothing.
      if (SelectParamItem(index, value, rc_info, false) == SetResult::kNoSuchItem && index == kParamMedia) {
        rc_info->param_list[kParamMedia].index = -1;
        size_t len = std::strlen(value);
        if (len >= sizeof rc_info->custom_media) len = sizeof rc_info->custom_media - 1;
        std::memcpy(rc_info->custom_media, value, len);
        rc_info->custom_media[len] = '\0';
      }
    } else if (type == ParamType::kNumeric) {
      SetNumericalParam(index, value, rc_info, false);
    }
  }
  // A read error (a directory, a failing disk) is not an empty file: the
  // settings would silently fall back to the defaults.
  if (std::ferror(fp.get())) return ReportError(StoreError::kCannotOpenFile, path);
  return StoreError::kNone;
}

std::string FormatRcFile(const RcInfo* rc_info, const char* media_override) {
  std::string text = "[";
  text += rc_info->printer_name;
  text += "]\n";
  for (int i = 0; i < kParamCount && i < rc_info->param_count; ++i) {
    const Param& p = rc_info->param_list[i];
    text += p.name;
    text += '=';
    ParamType type = GetParamType(i, rc_info);
    if (type == ParamType::kNumeric) {
      text += std::to_string(p.value);
    } else if (i == kParamMedia && media_override != nullptr) {
      text += media_override;
    } else if (p.index >= 0 && p.index < p.item_count) {
      // A list other than Media with no valid index is written with nothing after the "=".
      text += p.items[p.index];
    } else if (i == kParamMedia) {
      text += rc_info->custom_media;  // keeps the value it was read with
    }
    text += '\n';
  }
  return text;
}

StoreError SaveRcFile(const char* path, const RcInfo* rc_info, const char* media_override) {
  const std::string text = FormatRcFile(rc_info, media_override);

  fileutil::ReplacementFile file;
  // Each step runs only if the one before it succeeded, and the rename comes last, inside Commit.
  if (!file.Create(path) || !file.Write(text) || !file.Commit(0666)) {
    return ReportError(StoreError::kCannotOpenFile, path);
  }
  return StoreError::kNone;
}

}  // namespace tzstore
