// The rc file of a printer model (its default print settings) and the two
// operations that set a value in the settings record.
#pragma once

#include <string>

#include "common/option_table.h"

namespace tzstore {

// Reads the rc file into the record. Gives 0, ERR_CANNOT_OPEN_FILE or
// ERR_INVALID_PRINTER_NAME, each reported.
[[nodiscard]] int LoadRcFile(const char* pszPath, RcInfo* pRcInfo);

// The fourteen lines of an rc file: "[<printer name>]" and the thirteen
// settings in table order. pszMediaOverride, when given, is written as the
// Media value.
std::string FormatRcFile(const RcInfo* pRcInfo, const char* pszMediaOverride);

// Writes the record as a fourteen-line rc file. pszMediaOverride, when given,
// is written as the Media value (a chosen custom tape's ID). The new file is
// written beside the old one and renamed over it, so the rc path always holds
// a complete file; on any failure the old file stays as it was. Gives 0 or
// ERR_CANNOT_OPEN_FILE, reported with the rc path.
[[nodiscard]] int SaveRcFile(const char* pszPath, const RcInfo* pRcInfo, const char* pszMediaOverride);

// Sets a numerical parameter from decimal text. With nCheck 1 a number
// outside nMin..nMax is refused (-3). Logs one debug line either way.
int SetNumericalParam(int nIndex, const char* pszText, RcInfo* pRcInfo, int nCheck);

// Selects the item named pszItem. Gives 0, -1 (no such item) or, with nCheck
// 1 and the item not enabled, -2 (nIndex then becomes -1).
int SelectParamItem(int nIndex, const char* pszItem, RcInfo* pRcInfo, int nCheck);

}  // namespace tzstore
