// The rc file of a printer model (its default print settings) and the two
// operations that set a value in the settings record.
#pragma once

#include <string>

#include "common/option_table.h"

namespace tzstore {

// Reads the rc file into the record. Gives 0, ERR_CANNOT_OPEN_FILE or
// ERR_INVALID_PRINTER_NAME, each reported.
[[nodiscard]] int LoadRcFile(const char* path, RcInfo* rc_info);

// The fourteen lines of an rc file: "[<printer name>]" and the thirteen
// settings in table order. media_override, when given, is written as the
// Media value.
std::string FormatRcFile(const RcInfo* rc_info, const char* media_override);

// Writes the record as a fourteen-line rc file. media_override, when given,
// is written as the Media value (a chosen custom tape's ID). The new file is
// written beside the old one and renamed over it, so the rc path always holds
// a complete file; on any failure the old file stays as it was. Gives 0 or
// ERR_CANNOT_OPEN_FILE, reported with the rc path.
[[nodiscard]] int SaveRcFile(const char* path, const RcInfo* rc_info, const char* media_override);

// Sets a numerical parameter from decimal text. With check 1 a number
// outside min..max is refused (-3). Logs one debug line either way.
int SetNumericalParam(int index, const char* text, RcInfo* rc_info, int check);

// Selects the item named item. Gives 0, -1 (no such item) or, with check
// 1 and the item not enabled, -2 (index then becomes -1).
int SelectParamItem(int index, const char* item, RcInfo* rc_info, int check);

}  // namespace tzstore
