// The CUPS tool's PPD edits, argument rules and its run without CUPS (the runs
// against a real scheduler are in cups_tool_e2e_test.cc).
#include "papertool/cups_tool.h"
#include "papertool/cups_step.h"

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace papertool {
namespace {

// Tests the tool at two levels: the PPD line functions are called directly, and the program is
// started as a child. AddToPpd and DeleteFromPpd feed a text to the line functions one line at a
// time. WithEnv gives the program a PATH without programs and a scheduler address where nothing
// listens, so a run that gets past the argument checks stops there. Since bad arguments also end
// with status 0, the program tests rely on the exact output to tell cases apart.
testutil::RunOptions WithEnv(const std::vector<std::string>& env) {
  testutil::RunOptions options;
  options.env = env;
  return options;
}

// Runs AddPpdLine over a whole text. One state object spans all lines, because what is added
// depends on earlier ones: the imageable area entry goes in at the first "*ImageableArea" line and
// not at the second.
std::string AddToPpd(std::string_view text, const PpdAddEntries& entries) {
  PpdAddState state;
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A line keeps its line end: "ab\nc" gives "ab\n" and then "c". Without a final line end, pos
    // still reaches text.size() and ends the loop.
    end = end == std::string_view::npos ? text.size() : end + 1;
    AddPpdLine(text.substr(pos, end - pos), entries, &state, &out);
    pos = end;
  }
  return out;
}

std::string DeleteFromPpd(std::string_view text, std::string_view id) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string_view::npos ? text.size() : end + 1;
    DeletePpdLine(text.substr(pos, end - pos), id, &out);
    pos = end;
  }
  return out;
}

TEST(PpdEntries, StandaloneFormatOf29By70) {
  // This identifier has no tape name: after "TzL" come 10 (name length 16), 1D (29 mm) and 046 (70
  // mm). The width is passed in dots, the length in millimetres. The paper is 8 points wider than
  // the imageable area, 90.00 against 82.00.
  PpdAddEntries e = MakePpdAddEntries("TzL101D046A5F3C", "New Label Format", DotsFromBareWidth(29), 70);
  EXPECT_BYTES_EQ("*PageSize TzL101D046A5F3C/New Label Format:\t\"          \"\n", e.page_size);
  EXPECT_BYTES_EQ("*PageRegion TzL101D046A5F3C/New Label Format:\t\t\"          \"\n", e.page_region);
  EXPECT_BYTES_EQ("*ImageableArea TzL101D046A5F3C/New Label Format:\t\"0.00 0.00 82.00 198.12\"\n", e.imageable_area);
  EXPECT_BYTES_EQ("*PaperDimension TzL101D046A5F3C/New Label Format:\t\"90.00 198.12\"\n", e.paper_dimension);
}

TEST(PpdEntries, TapeFromTheGivenIdentifier) {
  // The same identifier, name and length go through the whole tool in cups_tool_e2e_test.cc, which
  // expects the same two lines in the PPD.
  PpdAddEntries e = MakePpdAddEntries("TzL_tzS12mm__040A032A5F3C", "Test", 70, 50);
  EXPECT_BYTES_EQ("*ImageableArea TzL_tzS12mm__040A032A5F3C/Test:\t\"0.00 0.00 28.00 141.52\"\n", e.imageable_area);
  EXPECT_BYTES_EQ("*PaperDimension TzL_tzS12mm__040A032A5F3C/Test:\t\"36.00 141.52\"\n", e.paper_dimension);
}

TEST(PpdEdit, AddPutsEntriesAtTheGroupsAndDeleteTakesThemOut) {
  // The second tape and the second PageSize group show the difference: page size and region
  // entries go in before each matching CloseUI line, the two size entries once only, before the
  // first tape.
  const std::string ppd =
      "*OpenUI *PageSize: PickOne\n"
      "*DefaultPageSize: tzS12mm\n"
      "*PageSize tzS12mm/12mm: \"x\"\n"
      "*CloseUI: *PageSize\n"
      "*OpenUI *PageRegion: PickOne\n"
      "*PageRegion tzS12mm/12mm: \"x\"\n"
      "*CloseUI: *PageRegion\n"
      "*DefaultImageableArea: tzS12mm\n"
      "*ImageableArea tzS12mm/12mm: \"0 0 28 141\"\n"
      "*ImageableArea tzS24mm/24mm: \"0 0 62 141\"\n"
      "*DefaultPaperDimension: tzS12mm\n"
      "*PaperDimension tzS12mm/12mm: \"36 141\"\n"
      "*PaperDimension tzS24mm/24mm: \"75 141\"\n"
      "*OpenUI *PageSize: PickOne\n"
      "*CloseUI: *PageSize\n";
  PpdAddEntries e;
  e.page_size = "PS\n";
  e.page_region = "PR\n";
  e.imageable_area = "IA\n";
  e.paper_dimension = "PD\n";
  const std::string added = AddToPpd(ppd, e);
  EXPECT_BYTES_EQ(
      "*OpenUI *PageSize: PickOne\n"
      "*DefaultPageSize: tzS12mm\n"
      "*PageSize tzS12mm/12mm: \"x\"\n"
      "PS\n*CloseUI: *PageSize\n"
      "*OpenUI *PageRegion: PickOne\n"
      "*PageRegion tzS12mm/12mm: \"x\"\n"
      "PR\n*CloseUI: *PageRegion\n"
      "*DefaultImageableArea: tzS12mm\n"
      "IA\n*ImageableArea tzS12mm/12mm: \"0 0 28 141\"\n"
      "*ImageableArea tzS24mm/24mm: \"0 0 62 141\"\n"
      "*DefaultPaperDimension: tzS12mm\n"
      "PD\n*PaperDimension tzS12mm/12mm: \"36 141\"\n"
      "*PaperDimension tzS24mm/24mm: \"75 141\"\n"
      "*OpenUI *PageSize: PickOne\n"
      "PS\n*CloseUI: *PageSize\n",
      added);
  // Without an "*ImageableArea" line there is no imageable area entry.
  EXPECT_EQ(AddToPpd("*PaperDimension a: \"1 1\"\n", e), "PD\n*PaperDimension a: \"1 1\"\n");

  // A default line naming the identifier is pointed at tzS12mm, with a tab after the colon. Other
  // lines containing it are dropped whatever their keyword, the comment line and the last line
  // without a line end included.
  const std::string id = "TzL101D046A5F3C";
  const std::string with_format =
      "*DefaultPageSize: TzL101D046A5F3C\n"
      "*DefaultPageRegion: TzL101D046A5F3C\n"
      "*DefaultImageableArea: TzL101D046A5F3C\n"
      "*DefaultPaperDimension: TzL101D046A5F3C\n"
      "*PageSize TzL101D046A5F3C/New: \"          \"\n"
      "*PageSize tzS12mm/12mm: \"x\"\n"
      "*% a comment naming TzL101D046A5F3C\n"
      "*PageRegion TzL101D046A5F3C/New:\t\t\"          \"\n"
      "*ImageableArea TzL101D046A5F3C/New: \"0 0 1 1\"\n"
      "*PaperDimension TzL101D046A5F3C/New: \"1 1\"";
  EXPECT_BYTES_EQ(
      "*DefaultPageSize:\ttzS12mm\n"
      "*DefaultPageRegion:\ttzS12mm\n"
      "*DefaultImageableArea:\ttzS12mm\n"
      "*DefaultPaperDimension:\ttzS12mm\n"
      "*PageSize tzS12mm/12mm: \"x\"\n",
      DeleteFromPpd(with_format, id));
}

// Compared byte for byte with the program's output, so spelling, tabs and line ends must stay
// exactly as the tool prints them.
const char kUsage[] =
    "===========================\n"
    " CUPS Paper Size Tool (v 0.2)\n"
    " Usage: tzpapertoolcups -P Printer Name [-n add a Lable Format Name (<=32 bytes) -w Media Width(unit:mm) -h "
    "Media Height(unit:mm)]/[-d delete Lable Format Name]\n"
    " For example:\n"
    " 1. Add a new Label Format with \"New Label Format\" name and 29mm width and 70mm length:\n"
    "\t\"tzpapertoolcups -P LW-V3xx -n New\\ Label\\ Format -w 29 -h 70\" [enter]\n"
    "\n"
    " 2. Remove the Label Format with \"New Label Format\" name:\n"
    "\t\"tzpapertoolcups -P LW-V3xx -d New\\ Label\\ Format\" [enter]\n"
    "\n"
    "===========================\n";

TEST(CupsToolProgram, ArgumentErrorsPrintTheUsageUnlessSilenced) {
  testutil::TempDir dir;
  // No scheduler and no PPD: every case must end before anything is run.
  const std::vector<std::string> env = {"PATH=" + dir.path(), "CUPS_SERVER=" + (dir / "none.sock")};
  // Several rows sit just past a limit: a format name of 33 bytes where 32 are allowed, a printer
  // name of 1006 where 1005 are. A row that the tool accepted would get as far as the missing
  // scheduler and print that message instead of the usage.
  struct Case {
    std::vector<std::string> args;
    // False when -show came before the error. Options take effect from left to right: "-show 0 -x
    // y" is silent, while "-x y -show 0" fails before the silencing is reached.
    bool usage;
  } cases[] = {
      {{}, true},
      {{"-P"}, true},
      {{"-P", "Q", "-d"}, true},
      {{"-P", "Q"}, true},
      {{"-d", "x", "-n", "y"}, true},
      {{"-P", "Q", "-n", "x", "-d", "x", "-w", "1", "-h", "1"}, true},
      {{"-P", "Q", "-n", "x", "-w", "29"}, true},
      {{"-P", "Q", "-n", "x", "-h", "70"}, true},
      {{"-P", "Q", "-n", "x", "-w", "0", "-h", "70"}, true},
      {{"-P", "Q", "-n", "x", "-w", "29", "-h", "abc"}, true},
      {{"-P", "Q", "-n", "x", "-w", "256", "-h", "70"}, true},
      // Used alone the tool takes only widths that a tape has.
      {{"-P", "Q", "-n", "x", "-w", "25", "-h", "70"}, true},
      {{"-P", "Q", "-n", "Tube HS", "-w", "25", "-h", "70"}, true},
      {{"-P", "Q", "-n", "", "-w", "29", "-h", "70"}, true},
      {{"-P", "Q", "-n", std::string(33, 'a'), "-w", "29", "-h", "70"}, true},
      {{"-P", "Q", "-n", "a\nb", "-w", "29", "-h", "70"}, true},
      {{"-P", "Q", "-n", "a:b", "-w", "29", "-h", "70"}, true},
      {{"-P", "Q", "-d", "tab\t"}, true},
      {{"-P", "a/b", "-d", "x"}, true},
      {{"-P", "Q\n", "-d", "x"}, true},
      {{"-P", std::string(1006, 'q'), "-d", "x"}, true},
      {{"-P", "Q", "-n", "x", "-w", "29", "-h", "70", "-specid", "TzL;rm"}, true},
      {{"-P", "Q", "-n", "x", "-w", "29", "-h", "70", "-specid", std::string(33, 'T')}, true},
      {{"-P", "Q", "-x", "y"}, true},
      {{"-P", "Q", "-s", "1"}, true},
      {{"-show", "0", "-x", "y"}, false},
      {{"-show", "zero", "-P", "a/b"}, false},
      {{"-x", "y", "-show", "0"}, true},
      {{"-show", "0", "-P", "Q"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {"tzpapertoolcups_lw4100dx"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    testutil::RunResult r = testutil::RunProgram(TZPAPERTOOLCUPS_PATH, argv, WithEnv(env));
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(r.status, 0) << joined;
    EXPECT_BYTES_EQ(c.usage ? kUsage : "", r.out);
  }
}

TEST(CupsToolProgram, RefusesNamesWithoutAModel) {
  // The part after the underscore must match a model as a whole: lw4100 is refused although
  // lw4100dx is known. A directory in front does not matter. Accepted names run without arguments
  // and so print the usage.
  struct Case {
    const char* self;
    bool accepted;
  } cases[] = {
      {"tzpapertoolcups", false},
      {"tzpapertoolcups_kd220", false},
      {"tzpapertoolcups_lw4100", false},
      {"/opt/x/tzpapertoolcups_lw4100dx", true},
      {"tzpapertoolcups_lwv350", true},
      {"tzpapertoolcups_lw12s", true},
  };
  for (const Case& c : cases) {
    testutil::RunResult r = testutil::RunProgram(TZPAPERTOOLCUPS_PATH, {c.self});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES_EQ(c.accepted ? kUsage : std::string(c.self) + " is invalid.\n\n", r.out);
  }
}

TEST(CupsToolProgram, WithoutCupsSaysSoInOneLine) {
  // No lpstat on PATH and no scheduler on the socket: nothing is edited.
  testutil::TempDir dir;
  const std::vector<std::string> env = {"PATH=" + dir.path(), "CUPS_SERVER=" + (dir / "none.sock")};
  // Both calls have valid arguments, so only the missing scheduler stops them. The second shows
  // that -show 0 does not silence this line.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-P", "Q", "-d", "x"}, {"-P", "Q", "-n", "x", "-w", "12", "-h", "50", "-show", "0"}}) {
    std::vector<std::string> argv = {"tzpapertoolcups_lw4100dx"};
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::RunResult r = testutil::RunProgram(TZPAPERTOOLCUPS_PATH, argv, WithEnv(env));
    EXPECT_EQ(r.status, kCupsExitNoScheduler);
    EXPECT_EQ(r.out, "CUPS queue 'Q' not updated: no CUPS scheduler is running\n");
  }
}

TEST(QueueStatus, ReadsWhetherAndWhyAQueueIsDisabled) {
  // The reason stands on tabbed lines below "disabled since"; the tabs are dropped and several
  // lines are joined by line ends. "reason unknown" counts as no message, and printer QQ must not
  // be taken for Q.
  struct Case {
    const char* output;
    bool disabled;
    const char* message;
  } cases[] = {
      {"printer Q is idle.  enabled since Wed Dec 16 09:32:37 2026\n", false, ""},
      {"printer Q now printing Q-3.  enabled since Wed Dec 16 09:32:37 2026\n", false, ""},
      {"printer Q disabled since Wed Dec 16 09:32:37 2026 -\n\tmaintenance\n", true, "maintenance"},
      {"printer Q disabled since Wed Dec 16 09:32:37 2026 -\n\treason unknown\n", true, ""},
      {"printer Q disabled since Wed Dec 16 09:32:37 2026 -\n\tline one\n\tline two", true, "line one\nline two"},
      {"printer QQ disabled since Wed Dec 16 09:32:37 2026 -\n\tother queue\n", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // Both outputs start out wrong, so a row passes only if ReadQueueStatus sets them, even for
    // empty text or another queue's line.
    bool disabled = !c.disabled;
    std::string message = "stale";
    ReadQueueStatus("Q", c.output, &disabled, &message);
    EXPECT_EQ(disabled, c.disabled) << c.output;
    EXPECT_EQ(message, c.message) << c.output;
  }
}

TEST(CupsPrinterName, TakesWhatFitsThePpdPath) {
  EXPECT_TRUE(IsCupsPrinterName("Label"));
  // The longest name accepted; one character more is refused, here and through -P in the argument
  // table.
  EXPECT_TRUE(IsCupsPrinterName(std::string(1005, 'q')));
  EXPECT_FALSE(IsCupsPrinterName(std::string(1006, 'q')));
  EXPECT_FALSE(IsCupsPrinterName(""));
  EXPECT_FALSE(IsCupsPrinterName("a/b"));
  EXPECT_FALSE(IsCupsPrinterName("a\tb"));
}

}  // namespace
}  // namespace papertool
