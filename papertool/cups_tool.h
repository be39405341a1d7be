// tzpapertoolcups: adds and deletes custom label formats in the PPD file of a
// CUPS queue and has lpadmin replace the queue's PPD with the edited copy.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "papertool/label_format.h"

namespace papertool {

struct CupsLabelRequest {
  ModelClass model_class = ModelClass::kTape;
  std::string ppd_path;
  std::string name;
  std::string given_id;   // "-specid", empty when not given
  std::string tape_name;  // the tape the width fits, when no identifier is given
  int64_t width = 0;
  int64_t length = 0;
  int64_t printable_dots = 0;
};

// Tool-wide values and the work file; open_errno keeps why a file could not
// be opened, for the message main prints.
struct CupsToolContext {
  std::string printer;
  std::string tmp_ppd_path;     // the edited PPD copy ("/tmp/pTmpPPD")
  bool queue_disabled = false;  // disabled before the change, with this message
  std::string disabled_message;
  int open_errno = 0;
};

// Operation results.
enum class CupsResult {
  kOk,
  kNotFound,
  kCannotOpen,     // open_errno says why
  kQueueNotSetUp,  // the queue kept its old PPD
};

// Delete, and add (which replaces a format of the same name), each make one
// edited copy and one replacement of the queue's PPD.
[[nodiscard]] CupsResult DeleteLabelFormat(const CupsLabelRequest& request, CupsToolContext* context);
[[nodiscard]] CupsResult AddLabelFormat(const CupsLabelRequest& request, const ClockReading& clock,
                                 CupsToolContext* context);
// Has lpadmin put the edited copy in place of the queue's PPD; everything
// else about the queue (jobs, sharing, default status, users, state, device)
// stays as it is.
[[nodiscard]] CupsResult ReplaceQueuePpd(const std::string& edited_copy_path, CupsToolContext* context);

enum class QueueState { kReady, kNoScheduler, kNoQueue };
// Asks the scheduler (through lpstat) whether it runs and has the queue, and
// notes in the context whether the queue is disabled and why.
[[nodiscard]] QueueState CheckQueue(CupsToolContext* context);

// Reads lpstat -p's untranslated lines about one queue: whether it is
// disabled, and the message it was disabled with.
void ReadQueueStatus(std::string_view printer, std::string_view lpstat_output, bool* disabled, std::string* message);

// The PPD edits, one line at a time (pure, for the tests).
void DeletePpdLine(std::string_view line, std::string_view id, std::string* out);

struct PpdAddEntries {
  std::string page_size, page_region, imageable_area, paper_dimension;
};
PpdAddEntries MakePpdAddEntries(std::string_view id, std::string_view name, int64_t printable_dots, int64_t length_mm);
struct PpdAddState {
  bool imageable_area_written = false;
  bool paper_dimension_written = false;
};
void AddPpdLine(std::string_view line, const PpdAddEntries& entries, PpdAddState* state, std::string* out);

// The whole tool: argv[0] names the model; gives the exit status.
struct CupsToolPaths {
  std::function<std::string(std::string_view printer)> ppd_path_for;
  std::string tmp_ppd_path;
};
[[nodiscard]] int RunCupsTool(int argc, const char* const* argv, const CupsToolPaths& paths);

void ShowCupsUsage();

}  // namespace papertool
