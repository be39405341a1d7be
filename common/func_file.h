// The function file of a printer model: which items of each selection may be
// chosen, the ranges of the numerical settings, and the custom tapes (user
// label formats) that the label format tools have added.
#pragma once

#include <vector>

#include "common/option_table.h"
#include "common/report.h"

namespace tzstore {

struct CustomTape {
  char name[33];
  char id[33];
};

// Custom tapes in the order they were first seen; never shrinks.
struct CustomTapeList {
  std::vector<CustomTape> tapes;
};

// Reads the function file into the record (enable flags, ranges) and the
// custom tape list. Gives kNone, or kCannotOpenFile after reporting it.
[[nodiscard]] StoreError LoadFuncFile(const char* path, RcInfo* rc_info, CustomTapeList* list);

// Reads a custom tape from a line that starts at its "TzL" marker: the
// 25-character ID, "/" and the name, whose length the ID holds as two hex
// digits at offsets 13 and 14. Gives false when the line carries none.
[[nodiscard]] bool ParseCustomTapeLine(const char* line, CustomTape* tape);

// Appends the tape unless its name or ID is already listed or too long.
void AddCustomTape(CustomTapeList* list, const char* name, const char* id);

// Sets min and max of a numerical parameter from a value of the form
// {"lower~upper"; a malformed value leaves the range alone.
void EntrySelectRange(Param* param, const char* value);

}  // namespace tzstore
