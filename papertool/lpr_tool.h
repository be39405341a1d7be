// tzpapertoollpr: adds and deletes custom label formats in a model's
// function, paper information, rc and imaging area files, after having the
// model's CUPS label format tool make the same change.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "papertool/label_format.h"

namespace papertool::lprng {

struct LprLabelRequest {
  ModelClass model_class = ModelClass::kTape;
  std::string model_code;
  std::string printer;   // only handed on to the CUPS tool
  std::string name;
  std::string tape_name;  // a TapeWidthTable name, or empty (kd-series)
  int64_t width = 0;
  int64_t length = 0;
  int64_t printable_dots = 0;
};

struct LprModelFiles {
  std::string func_path;
  std::string paper_inf_path;
  std::string rc_path;
  std::string imaging_area_path;
  std::string cups_tool_path;
};

// Operation results; on LprResult::kCannotOpen *error_number says why. Each operation
// prepares all its file edits, runs the CUPS step, and only then puts the
// edits in place, so a failed CUPS step or an unreadable file changes
// nothing.
enum class LprResult { kOk, kNotFound, kCannotOpen, kCupsToolFailed };

[[nodiscard]] LprResult DeleteLabelFormat(const LprLabelRequest& request, const LprModelFiles& files,
                                          int* error_number);
[[nodiscard]] LprResult AddLabelFormat(const LprLabelRequest& request, const LprModelFiles& files,
                                       const ClockReading& clock, int* error_number);

// The model named in the tool's own name, nullptr for none.
const labelimaging::ModelName* FindLprModel(std::string_view self);
// The name the help example shows for the model ("" for the kd-series).
std::string_view DisplayName(std::string_view model_code);

void ShowLprUsage(std::string_view model_code);

// The whole tool: argv[0] names the model; gives the exit status.
[[nodiscard]] int RunLprTool(int argc, const char* const* argv,
                             const std::function<LprModelFiles(std::string_view model)>& files_for);

}  // namespace papertool::lprng
