// Error codes of the settings store and their one-line messages.
#pragma once

namespace tzstore {

enum ErrorCode : int {
  ERR_NONE = 0,
  ERR_CANNOT_OPEN_FILE = 1,
  ERR_INVALID_OPTION = 2,
  ERR_EXCEPTION = 3,
  ERR_SECTION_NOT_FOUND = 4,
  ERR_INVALID_PRINTER_NAME = 5,
  ERR_PAPERINF_FORMAT = 6,
  ERR_PAPER_INFO_NOT_FOUND = 7,
  ERR_MODEL_NOT_SUPPORTED = 8,
  ERR_MEMORY = 9,
  ERR_PRINT_PHASE = 10,
  ERR_PROHIBITED_ITEM = 11,
  ERR_OUT_OF_RANGE = 12,
};

// Prints the message of `code` on standard error (with `detail` where the
// code's message has a place for it) and gives the code back unchanged.
// Report once where a failure happens, then pass the code up.
int ReportError(int code, const char* detail = nullptr);

}  // namespace tzstore
