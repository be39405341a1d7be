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
  int32_t nModelClass = MODEL_CLASS_TAPE;
  std::string modelCode;
  std::string printer;   // only handed on to the CUPS tool
  std::string name;
  std::string tapeName;  // a TapeWidthTable name, or empty (kd-series)
  int64_t nWidth = 0;
  int64_t nLength = 0;
  int64_t nPrintableDots = 0;
};

struct LprModelFiles {
  std::string funcPath;
  std::string paperInfPath;
  std::string rcPath;
  std::string imagingAreaPath;
  std::string cupsToolPath;
};

// Operation results; on LPR_CANNOT_OPEN *pErrno says why. Each operation
// prepares all its file edits, runs the CUPS step, and only then puts the
// edits in place, so a failed CUPS step or an unreadable file changes
// nothing.
inline constexpr int LPR_OK = 0;
inline constexpr int LPR_NOT_FOUND = 1;
inline constexpr int LPR_CANNOT_OPEN = -1;
inline constexpr int LPR_CUPS_TOOL_FAILED = -2;

[[nodiscard]] int DeleteLabelFormat(const LprLabelRequest& request, const LprModelFiles& files, int* pErrno);
[[nodiscard]] int AddLabelFormat(const LprLabelRequest& request, const LprModelFiles& files,
                                 const ClockReading& clock, int* pErrno);

struct LprModel {
  const char* pszSearched;
  const char* pszCode;
  int32_t nModelClass;
};
// The model named in the tool's own name, nullptr for none.
const LprModel* FindLprModel(std::string_view self);
// The name the help example shows for the model ("" for the kd-series).
const char* DisplayName(std::string_view modelCode);

void ShowLprUsage(std::string_view modelCode);

// The whole tool: argv[0] names the model; gives the exit status.
[[nodiscard]] int RunLprTool(int argc, const char* const* argv,
                             const std::function<LprModelFiles(std::string_view model)>& filesFor);

}  // namespace papertool::lprng
