// Failures of the settings store and their one-line messages.
#include "common/report.h"

#include <cstdio>

namespace tzstore {
namespace {

// Turns a StoreError into one line on standard error and hands the same code back, so a caller can
// report and return in one statement. The code itself is the row number in a table of message
// pairs, and ReportError picks the form with or without the detail.
struct Message {
  const char* with_detail;     // nullptr: the code has no form with a detail
  const char* without_detail;  // nullptr: the code always takes a detail
};

// Rows must stay in the order of the StoreError values; the first one only fills the place of
// kNone.
constexpr Message kMessages[] = {
    {nullptr, nullptr},
    {"Error: %s :cannot open file !!\n", "Error: cannot open file !!\n"},
    {"Error: %s :invalid option !!\n", "Error: invalid option !!\n"},
    {nullptr, "Error: exception handling !!\n"},
    {nullptr, "Error: section not found !!\n"},
    {nullptr, "Error: invalid printer name at rc-file !!\n"},
    {"Error: %s :invalid format found in paperinf !!\n", nullptr},
    {"Error: %s: paper info not found in paperinf !!\n", nullptr},
    {"Error: %s: this model is not supported !!\n", nullptr},
    {nullptr, "Error: memory allocation failed !!\n"},
    {nullptr, "Error: error occurred at print phase !!\n"},
    {"Error: %s :prohibited item is selected !!\n", "Error: prohibited item is selected !!\n"},
    {"Error: %s :out of setting range !!\n", "Error: out of setting range !!\n"},
};

}  // namespace

StoreError ReportError(StoreError error, const char* detail) {
  const int code = ExitStatus(error);
  // Codes without a message, 0 included, print nothing and never reach the table.
  if (code < 1 || code > ExitStatus(StoreError::kOutOfRange)) return error;
  const Message& m = kMessages[code];
  // A code that has only the detail form uses it even for a null detail, with nothing in its
  // place.
  if (m.with_detail != nullptr && (detail != nullptr || m.without_detail == nullptr)) {
    std::fprintf(stderr, m.with_detail, detail != nullptr ? detail : "");
  } else {
    std::fputs(m.without_detail, stderr);
  }
  return error;
}

}  // namespace tzstore
