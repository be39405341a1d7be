// Error messages: every code's text, with and without a detail.
#include "common/report.h"

#include <gtest/gtest.h>

namespace tzstore {
namespace {

// Runs ReportError over a table of codes and details and compares the exact text on standard error
// and the returned code. Each row is one call, and the expected text is empty where nothing may be
// printed.
struct Case {
  StoreError code;
  const char* detail;
  const char* expected;
};

TEST(ReportErrorTest, PrintsTheCodesMessageAndGivesTheCodeBack) {
  // Codes with two forms appear once with a detail and once without. "ignored" goes to codes whose
  // message has no place for it and must not show up in the text. The last three rows surround the
  // valid range: 0 is no failure, 13 is one past kOutOfRange and -2 lies below the table.
  const Case cases[] = {
      {StoreError::kCannotOpenFile, nullptr, "Error: cannot open file !!\n"},
      {StoreError::kCannotOpenFile, "/x/rc", "Error: /x/rc :cannot open file !!\n"},
      {StoreError::kInvalidOption, nullptr, "Error: invalid option !!\n"},
      {StoreError::kInvalidOption, "-copy 0", "Error: -copy 0 :invalid option !!\n"},
      {StoreError::kException, "ignored", "Error: exception handling !!\n"},
      {StoreError::kSectionNotFound, nullptr, "Error: section not found !!\n"},
      {StoreError::kInvalidPrinterName, "ignored", "Error: invalid printer name at rc-file !!\n"},
      {StoreError::kPaperInfFormat, "tzS12mm", "Error: tzS12mm :invalid format found in paperinf !!\n"},
      {StoreError::kPaperInfoNotFound, "tzS12mm", "Error: tzS12mm: paper info not found in paperinf !!\n"},
      {StoreError::kModelNotSupported, "kd1", "Error: kd1: this model is not supported !!\n"},
      {StoreError::kMemory, nullptr, "Error: memory allocation failed !!\n"},
      {StoreError::kPrintPhase, nullptr, "Error: error occurred at print phase !!\n"},
      {StoreError::kProhibitedItem, nullptr, "Error: prohibited item is selected !!\n"},
      {StoreError::kProhibitedItem, "-half Dither", "Error: -half Dither :prohibited item is selected !!\n"},
      {StoreError::kOutOfRange, nullptr, "Error: out of setting range !!\n"},
      {StoreError::kOutOfRange, "-copy 100", "Error: -copy 100 :out of setting range !!\n"},
      {StoreError::kNone, "x", ""},
      {static_cast<StoreError>(13), "x", ""},
      {static_cast<StoreError>(-2), nullptr, ""},
  };
  for (const Case& c : cases) {
    // Capturing starts anew for each row, so one row's message cannot be counted for the next.
    testing::internal::CaptureStderr();
    const StoreError returned = ReportError(c.code, c.detail);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << "code " << ExitStatus(c.code);
    EXPECT_EQ(returned, c.code);
  }
}

}  // namespace
}  // namespace tzstore
