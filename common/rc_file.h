// The rc file of a printer model (its default print settings) and the two
// operations that set a value in the settings record.
#pragma once

#include <string>

#include "common/option_table.h"
#include "common/report.h"

namespace tzstore {

// Reads the rc file into the record. Gives kNone, kCannotOpenFile or
// kInvalidPrinterName, each reported.
[[nodiscard]] StoreError LoadRcFile(const char* path, RcInfo* rc_info);

// The fourteen lines of an rc file: "[<printer name>]" and the thirteen
// settings in table order. media_override, when given, is written as the
// Media value.
std::string FormatRcFile(const RcInfo* rc_info, const char* media_override);

// Writes the record as a fourteen-line rc file. media_override, when given,
// is written as the Media value (a chosen custom tape's ID). The new file is
// written beside the old one and renamed over it, so the rc path always holds
// a complete file; on any failure the old file stays as it was. Gives kNone
// or kCannotOpenFile, reported with the rc path.
[[nodiscard]] StoreError SaveRcFile(const char* path, const RcInfo* rc_info, const char* media_override);

// What became of a value given for a parameter. The numbers appear in the
// debug log.
enum class SetResult : int { kSet = 0, kNoSuchItem = -1, kNotEnabled = -2, kOutOfRange = -3 };

// Sets a numerical parameter from decimal text. When checked, a number
// outside min..max is refused (kOutOfRange). Logs one debug line either way.
SetResult SetNumericalParam(int index, const char* text, RcInfo* rc_info, bool checked);

// Selects the item named item: kSet, kNoSuchItem or, when checked and the
// item is not enabled, kNotEnabled (index then becomes -1).
SetResult SelectParamItem(int index, const char* item, RcInfo* rc_info, bool checked);

}  // namespace tzstore
