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

int SetNumericalParam(int nIndex, const char* pszText, RcInfo* pRcInfo, int nCheck) {
  Param& p = pRcInfo->pParamList[nIndex];
  int32_t number = ParseDecimal(pszText);
  int result = 0;
  if (nCheck == 0 || (p.nMin <= number && number <= p.nMax)) {
    p.nValue = static_cast<int16_t>(number);
  } else {
    result = -3;
  }
  DebugLog("SetNumericalParam: check(%d) index(%d) val(%d) min(%d) max(%d) nResult(%d)\n", nCheck, nIndex,
           number, p.nMin, p.nMax, result);
  return result;
}

int SelectParamItem(int nIndex, const char* pszItem, RcInfo* pRcInfo, int nCheck) {
  Param& p = pRcInfo->pParamList[nIndex];
  for (int k = 0; k < p.nItemCount; ++k) {
    if (std::strcmp(p.ppszItem[k], pszItem) != 0) continue;
    if (nCheck != 0 && p.nEnable[k] != 1) {
      p.nIndex = -1;
      return -2;
    }
    p.nIndex = static_cast<int16_t>(k);
    return 0;
  }
  return -1;
}

int LoadRcFile(const char* pszPath, RcInfo* pRcInfo) {
  fileutil::UniqueFile fp(std::fopen(pszPath, "r"));
  if (!fp) return ReportError(ERR_CANNOT_OPEN_FILE, pszPath);

  bool header_seen = false;
  char line[kLineSize];
  char value[kLineSize];
  while (ReadLine(line, sizeof line, fp.get())) {
    StripBlanks(line);
    if (line[0] == '\0' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (header_seen) return ReportError(ERR_INVALID_PRINTER_NAME);
      const char* name = line + 1;
      const char* close = std::strchr(name, ']');
      size_t len = close != nullptr ? static_cast<size_t>(close - name) : std::strlen(name);
      if (len == 0 || len >= sizeof pRcInfo->szPrinterName) return ReportError(ERR_INVALID_PRINTER_NAME);
      std::memcpy(pRcInfo->szPrinterName, name, len);
      pRcInfo->szPrinterName[len] = '\0';
      header_seen = true;
      continue;
    }
    if (!header_seen) return ReportError(ERR_INVALID_PRINTER_NAME);

    int index = SplitKeyValue(line, value, sizeof value);
    if (index < 0 || index >= kParamCount) continue;
    int type = GetParamType(index, pRcInfo);
    if (type == PARAM_TYPE_LIST || type == PARAM_TYPE_LIST2) {
      if (SelectParamItem(index, value, pRcInfo, 0) == -1 && index == PARAM_MEDIA) {
        pRcInfo->pParamList[PARAM_MEDIA].nIndex = -1;
        size_t len = std::strlen(value);
        if (len >= sizeof pRcInfo->szCustomMedia) len = sizeof pRcInfo->szCustomMedia - 1;
        std::memcpy(pRcInfo->szCustomMedia, value, len);
        pRcInfo->szCustomMedia[len] = '\0';
      }
    } else if (type == PARAM_TYPE_NUMERIC) {
      SetNumericalParam(index, value, pRcInfo, 0);
    }
  }
  // A read error (a directory, a failing disk) is not an empty file: the
  // settings would silently fall back to the defaults.
  if (std::ferror(fp.get())) return ReportError(ERR_CANNOT_OPEN_FILE, pszPath);
  return 0;
}

std::string FormatRcFile(const RcInfo* pRcInfo, const char* pszMediaOverride) {
  std::string text = "[";
  text += pRcInfo->szPrinterName;
  text += "]\n";
  for (int i = 0; i < kParamCount && i < pRcInfo->nParamCount; ++i) {
    const Param& p = pRcInfo->pParamList[i];
    text += p.pszName;
    text += '=';
    int type = GetParamType(i, pRcInfo);
    if (type == PARAM_TYPE_NUMERIC) {
      text += std::to_string(p.nValue);
    } else if (i == PARAM_MEDIA && pszMediaOverride != nullptr) {
      text += pszMediaOverride;
    } else if (p.nIndex >= 0 && p.nIndex < p.nItemCount) {
      text += p.ppszItem[p.nIndex];
    } else if (i == PARAM_MEDIA) {
      text += pRcInfo->szCustomMedia;  // keeps the value it was read with
    }
    text += '\n';
  }
  return text;
}


int SaveRcFile(const char* pszPath, const RcInfo* pRcInfo, const char* pszMediaOverride) {
  const std::string text = FormatRcFile(pRcInfo, pszMediaOverride);

  fileutil::ReplacementFile file;
  if (!file.Create(pszPath) || !file.Write(text) || !file.Commit(0666)) {
    return ReportError(ERR_CANNOT_OPEN_FILE, pszPath);
  }
  return 0;
}

}  // namespace tzstore
