// What tzpapertoollpr and tzpapertoolcups agree on about the CUPS step of a
// label format change: which printer names can be CUPS queues, and the exit
// statuses of tzpapertoolcups. A machine without CUPS, or an LPRng queue
// without a CUPS twin, is no reason for the LPRng tool to refuse a label
// format, while a CUPS queue that could not be updated is.
#pragma once

#include <string_view>

namespace papertool {

inline constexpr int kCupsExitDone = 0;          // also usage, model not accepted, nothing to delete
inline constexpr int kCupsExitNotUpdated = 1;    // a file could not be opened or the queue refused the PPD
inline constexpr int kCupsExitNoScheduler = 2;   // no CUPS scheduler answers
inline constexpr int kCupsExitNoQueue = 3;       // the scheduler has no queue of that name

// The printer names the CUPS tool takes: 1 to 1005 characters, so that the
// PPD path fits its 1024-byte field, without "/" or control characters.
[[nodiscard]] bool IsCupsPrinterName(std::string_view printer);

}  // namespace papertool
