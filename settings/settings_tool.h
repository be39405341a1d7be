// The settings command-line tool: lists a model's print options and rewrites
// its rc file with new default settings after checking them against the
// model's function file. main() only finds the model and the fixed paths; all
// of the work, with every path as a parameter, lives here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "common/tzfiletool.h"

namespace settingstool {

// Paths are held in buffers of this size, the terminating NUL included.
inline constexpr size_t kPathSize = 1024;

// The model code the invocation name carries (the first code of the model
// table found anywhere in it), or nullptr.
[[nodiscard]] const char* FindModelCode(std::string_view invocation);

// Answers an invocation name without a model code ("%s is invalid.\n\n").
// Gives the exit status, 0.
int RejectInvocationName(const char* invocation, std::FILE* out);

// The files of one model.
struct ToolPaths {
  std::string func_file;   // the model's function file
  std::string default_rc;  // the rc file used unless "-rcfile" names another
  // Forms the rc name file's path from the printer name read from the rc file.
  std::function<std::string(std::string_view printer)> rc_name_file;
};

// The settings a run works on: the option table with what the function file
// and the rc file set, the custom tapes, and the custom tape chosen as Media.
struct ToolState {
  tzstore::RcInfo rc_info;
  tzstore::CustomTapeList tapes;
  int custom_tape_index = -1;
};

// The usage listing. printer nullptr: no printer known, "[printer name]"
// stands in its place. full false: the two header lines only; otherwise every
// settable parameter with its items, the custom tapes and "-rcfile".
[[nodiscard]] std::string FormatUsage(std::string_view invocation, const char* printer, bool full,
                                      const tzstore::RcInfo* rc_info, const tzstore::CustomTapeList* tapes);

// Sets the option pairs argv[3], argv[4], argv[5] ... in order, each value
// checked against the function file. Stops at the first refused pair and
// gives its error, reported with "switch value" as detail; gives kNone when
// every pair was accepted.
[[nodiscard]] tzstore::StoreError ApplyCommandParameters(int argc, const char* const* argv, ToolState* state);

// One run for the given model, argv[0] being the invocation name: lists the
// options or changes the rc file. Gives the exit status: 0 or the error code
// that was reported.
[[nodiscard]] int RunSettingsTool(const char* model, int argc, const char* const* argv, const ToolPaths& paths,
                                  std::FILE* out);

}  // namespace settingstool
