// tzpapertoolcups: adds and deletes custom label formats in the PPD file of a
// CUPS queue and sets the queue up again with lpoptions and lpadmin.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "papertool/label_format.h"

namespace papertool {

struct CupsLabelRequest {
  int32_t nModelClass = MODEL_CLASS_TAPE;
  std::string ppdPath;
  std::string name;
  std::string givenId;  // "-specid", empty when not given
  int64_t nWidth = 0;
  int64_t nLength = 0;
  int64_t nPrintableDots = 0;
};

// Tool-wide values and the work files; nOpenErrno keeps why a file could not
// be opened, for the message main prints.
struct CupsToolContext {
  std::string printer;
  std::string tmpPpdPath;  // the edited PPD copy ("/tmp/pTmpPPD")
  std::string uriPath;     // lpoptions' captured output ("/tmp/uri")
  int nOpenErrno = 0;
};

// Operation results.
inline constexpr int CUPS_OK = 0;
inline constexpr int CUPS_NOT_FOUND = 1;
inline constexpr int CUPS_CANNOT_OPEN = -1;
inline constexpr int CUPS_QUEUE_NOT_SET_UP = -2;

[[nodiscard]] int DeleteLabelFormat(const CupsLabelRequest& request, CupsToolContext* pContext);
[[nodiscard]] int AddLabelFormat(const CupsLabelRequest& request, const ClockReading& clock,
                                 CupsToolContext* pContext);
[[nodiscard]] int RecreateQueue(const std::string& editedCopyPath, CupsToolContext* pContext);

// The PPD edits, one line at a time (pure, for the tests).
void DeletePpdLine(std::string_view line, std::string_view id, std::string* pOut);

struct PpdAddEntries {
  std::string pageSize, pageRegion, imageableArea, paperDimension;
};
PpdAddEntries MakePpdAddEntries(std::string_view id, std::string_view name, int64_t nPrintableDots,
                                int64_t nLengthMm);
struct PpdAddState {
  bool bImageableAreaWritten = false;
  bool bPaperDimensionWritten = false;
};
void AddPpdLine(std::string_view line, const PpdAddEntries& entries, PpdAddState* pState, std::string* pOut);

// The device URI from the first line of lpoptions' output; false when the
// line holds none.
[[nodiscard]] bool ExtractDeviceUri(std::string_view firstLine, std::string* pUri);

// The whole tool: argv[0] names the model; gives the exit status.
struct CupsToolPaths {
  std::function<std::string(std::string_view printer)> ppdPathFor;
  std::string tmpPpdPath;
  std::string uriPath;
};
[[nodiscard]] int RunCupsTool(int argc, const char* const* argv, const CupsToolPaths& paths);

void ShowCupsUsage();

}  // namespace papertool
