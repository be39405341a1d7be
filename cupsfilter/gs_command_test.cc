// Tests of Ghostscript's argument vector.
#include "cupsfilter/gs_command.h"

#include <gtest/gtest.h>

namespace cupsfilter {
namespace {

// Compares the whole command line, joined with single spaces, so a switch that is added, dropped
// or moved fails a case. The joined text doesn't show where one argument ends and the next begins.
std::string Join(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

TEST(GhostscriptArgs, Table) {
  // Shared by the fixed-page rows, which differ in program, label size, document and passes; the
  // own-size row spells out its full line.
  constexpr char kCommon[] =
      "-q -dSAFER -dBATCH -dNOPAUSE -dNOINTERPOLATE -sDEVICE=ppmraw -r180 ";
  constexpr char kFit[] =
      " -dFIXEDMEDIA -dFitPage -dPDFFitPage -dPSFitPage -dEPSFitPage -sstdout=%stderr -sOutputFile=%stdout ";
  struct Case {
    // Filled by position: program, document, passes, page, ownSize, pageList. A member inserted in
    // GsRequest shifts these values.
    GsRequest request;
    std::string expected;
  } cases[] = {
      {{"gs", "/spool/d1", 1, {70, 353}, false, ""}, std::string("gs ") + kCommon + "-g70x353" + kFit + "/spool/d1"},
      {{"/usr/bin/gs", "doc.pdf", 3, {128, 1000}, false, ""},
       std::string("/usr/bin/gs ") + kCommon + "-g128x1000" + kFit + "doc.pdf doc.pdf doc.pdf"},
      {{"gs", "-dNOSAFER", 1, {24, 100}, false, ""}, std::string("gs ") + kCommon + "-g24x100" + kFit + "./-dNOSAFER"},
      // Each page at its own size for the placement stage; page ranges.
      {{"gs", "doc.pdf", 2, {70, 353}, true, "1-2,5"},
       "gs -q -dSAFER -dBATCH -dNOPAUSE -dNOINTERPOLATE -sDEVICE=pgmraw -r180 -sPageList=1-2,5 "
       "-sstdout=%stderr -sOutputFile=%stdout doc.pdf doc.pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(Join(GhostscriptArgs(c.request)), c.expected);
}

}  // namespace
}  // namespace cupsfilter
