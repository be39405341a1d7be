// Error messages: every code's text, with and without a detail.
#include "common/report.h"

#include <gtest/gtest.h>

namespace tzstore {
namespace {

struct Case {
  int code;
  const char* detail;
  const char* expected;
};

TEST(ReportErrorTest, PrintsTheCodesMessageAndGivesTheCodeBack) {
  const Case cases[] = {
      {ERR_CANNOT_OPEN_FILE, nullptr, "Error: cannot open file !!\n"},
      {ERR_CANNOT_OPEN_FILE, "/x/rc", "Error: /x/rc :cannot open file !!\n"},
      {ERR_INVALID_OPTION, nullptr, "Error: invalid option !!\n"},
      {ERR_INVALID_OPTION, "-copy 0", "Error: -copy 0 :invalid option !!\n"},
      {ERR_EXCEPTION, "ignored", "Error: exception handling !!\n"},
      {ERR_SECTION_NOT_FOUND, nullptr, "Error: section not found !!\n"},
      {ERR_INVALID_PRINTER_NAME, "ignored", "Error: invalid printer name at rc-file !!\n"},
      {ERR_PAPERINF_FORMAT, "tzS12mm", "Error: tzS12mm :invalid format found in paperinf !!\n"},
      {ERR_PAPER_INFO_NOT_FOUND, "tzS12mm", "Error: tzS12mm: paper info not found in paperinf !!\n"},
      {ERR_MODEL_NOT_SUPPORTED, "kd1", "Error: kd1: this model is not supported !!\n"},
      {ERR_MEMORY, nullptr, "Error: memory allocation failed !!\n"},
      {ERR_PRINT_PHASE, nullptr, "Error: error occurred at print phase !!\n"},
      {ERR_PROHIBITED_ITEM, nullptr, "Error: prohibited item is selected !!\n"},
      {ERR_PROHIBITED_ITEM, "-half Dither", "Error: -half Dither :prohibited item is selected !!\n"},
      {ERR_OUT_OF_RANGE, nullptr, "Error: out of setting range !!\n"},
      {ERR_OUT_OF_RANGE, "-copy 100", "Error: -copy 100 :out of setting range !!\n"},
      {0, "x", ""},
      {13, "x", ""},
      {-2, nullptr, ""},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    int returned = ReportError(c.code, c.detail);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << "code " << c.code;
    EXPECT_EQ(returned, c.code);
  }
}

}  // namespace
}  // namespace tzstore
