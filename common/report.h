// Failures of the settings store and their one-line messages.
#pragma once

namespace tzstore {

// The values are the programs' exit statuses (kept for compatibility).
enum class StoreError : int {
  kNone = 0,
  kCannotOpenFile = 1,
  kInvalidOption = 2,
  kException = 3,
  kSectionNotFound = 4,
  kInvalidPrinterName = 5,
  kPaperInfFormat = 6,
  kPaperInfoNotFound = 7,
  kModelNotSupported = 8,
  kMemory = 9,
  kPrintPhase = 10,
  kProhibitedItem = 11,
  kOutOfRange = 12,
};

inline int ExitStatus(StoreError error) { return static_cast<int>(error); }

// Prints the message of `error` on standard error (with `detail` where the
// message has a place for it) and gives the error back unchanged. Report
// once where a failure happens, then pass the error up.
StoreError ReportError(StoreError error, const char* detail = nullptr);

}  // namespace tzstore
