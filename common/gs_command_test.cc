// Tests of Ghostscript's argument vector.
#include "common/gs_command.h"

#include <gtest/gtest.h>

namespace process {
namespace {

std::string Join(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

TEST(GhostscriptArgs, Table) {
  constexpr char kCommon[] = "-q -dSAFER -dBATCH -dNOPAUSE -dNOINTERPOLATE -sDEVICE=pgmraw -r180 ";
  constexpr char kOut[] = "-sstdout=%stderr -sOutputFile=%stdout ";
  struct Case {
    GsRequest request;
    std::string expected;
  } cases[] = {
      {{"gs", "/spool/d1", 1, ""}, std::string("gs ") + kCommon + kOut + "/spool/d1"},
      {{"/usr/bin/gs", "doc.pdf", 3, ""}, std::string("/usr/bin/gs ") + kCommon + kOut + "doc.pdf doc.pdf doc.pdf"},
      {{"gs", "-dNOSAFER", 1, ""}, std::string("gs ") + kCommon + kOut + "./-dNOSAFER"},
      {{"gs", "doc.pdf", 2, "1-2,5"}, std::string("gs ") + kCommon + "-sPageList=1-2,5 " + kOut + "doc.pdf doc.pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(Join(GhostscriptArgs(c.request)), c.expected);
}

}  // namespace
}  // namespace process
