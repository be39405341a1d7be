// Tests of CUPS's filter command line and option string.
#include "cupsfilter/cups_args.h"

#include <gtest/gtest.h>

namespace cupsfilter {
namespace {

// Checks the option parser, the caseless lookup and the command line reader, mostly through tables
// of inputs and expected results. Render flattens a parsed list into one bracketed string, so a
// single comparison covers names, values, their order and the number of options.
std::string Render(const std::vector<CupsOption>& options) {
  std::string text;
  for (const CupsOption& o : options) text += "[" + o.name + "=" + o.value + "]";
  return text;
}

// In the media-col row the braces take the depth to 2 and back to 0, so the blank after them ends
// the value and n=2 is an option of its own. The "a = 1" row gives two options, because a value
// ends at the first unquoted blank, here right after the "=".
TEST(ParseCupsOptions, Table) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"PageSize=tzS12mm", "[PageSize=tzS12mm]"},
      {"PageSize=tzS12mm Halftone=Binary", "[PageSize=tzS12mm][Halftone=Binary]"},
      {"  a=1\tb=2  ", "[a=1][b=2]"},
      {"job-name='two words' x=1", "[job-name=two words][x=1]"},
      {"t=\"say \\\"hi\\\"\"", "[t=say \"hi\"]"},
      {"t=a\\ b", "[t=a b]"},
      {"t=ab'c d'e", "[t=abc de]"},
      {"media-col={media-size={x-dimension=100}} n=2", "[media-col={media-size={x-dimension=100}}][n=2]"},
      {"landscape", "[landscape=true]"},
      {"nocollate", "[collate=false]"},
      {"NoCut=ON", "[NoCut=ON]"},
      {"no", "[no=true]"},
      {"a=1 A=2", "[a=2]"},
      {"e= f=1", "[e=][f=1]"},
      {"a = 1", "[a=][1=true]"},
      {"=x b=2", "[b=2]"},
      {"{a=1 b=2}", "[a=1][b=2]"},
      {"t='unclosed", "[t=unclosed]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Render(ParseCupsOptions(c.input)), c.expected) << "input: " << c.input;
  }
}

// The first lookup is an ASSERT because the next line dereferences the same result.
TEST(FindOption, IgnoresCase) {
  const std::vector<CupsOption> options = ParseCupsOptions("PageSize=tzS9mm collate=true");
  ASSERT_NE(FindOption(options, "pagesize"), nullptr);
  EXPECT_EQ(*FindOption(options, "pagesize"), "tzS9mm");
  EXPECT_EQ(*FindOption(options, "Collate"), "true");
  EXPECT_EQ(FindOption(options, "media"), nullptr);
}

// The rows sit on both sides of each limit: 5 and 8 words around the accepted 6 and 7, and copies
// of 0 and 10000 around the range 1 to 9999.
TEST(ParseCupsArgs, Table) {
  struct Case {
    std::vector<const char*> argv;
    ArgsResult result;
    int copies;
    const char* file;
  } cases[] = {
      {{"f", "7", "alice", "title", "1", ""}, ArgsResult::kOk, 1, ""},
      {{"f", "7", "alice", "title", "3", "a=b", "/spool/d7"}, ArgsResult::kOk, 3, "/spool/d7"},
      {{"f", "7", "alice", "title", "9999", ""}, ArgsResult::kOk, 9999, ""},
      {{"f", "7", "alice", "title", "1"}, ArgsResult::kWrongCount, 1, ""},
      {{"f", "7", "alice", "title", "1", "", "file", "extra"}, ArgsResult::kWrongCount, 1, ""},
      {{"f", "7", "alice", "title", "0", ""}, ArgsResult::kBadCopies, 1, ""},
      {{"f", "7", "alice", "title", "-2", ""}, ArgsResult::kBadCopies, 1, ""},
      {{"f", "7", "alice", "title", "2x", ""}, ArgsResult::kBadCopies, 1, ""},
      {{"f", "7", "alice", "title", "", ""}, ArgsResult::kBadCopies, 1, ""},
      {{"f", "7", "alice", "title", "10000", ""}, ArgsResult::kBadCopies, 1, ""},
  };
  for (const Case& c : cases) {
    CupsArgs args;
    EXPECT_EQ(ParseCupsArgs(static_cast<int>(c.argv.size()), c.argv.data(), &args), c.result)
        << "argc " << c.argv.size() << " copies " << (c.argv.size() > 4 ? c.argv[4] : "");
    // A refused command line is checked for its result alone, so the copies and file of those rows
    // are not compared.
    if (c.result != ArgsResult::kOk) continue;
    EXPECT_EQ(args.job_id, "7");
    EXPECT_EQ(args.user, "alice");
    EXPECT_EQ(args.title, "title");
    EXPECT_EQ(args.copies, c.copies);
    EXPECT_EQ(args.file, c.file);
  }
}

TEST(ParseCupsArgs, ParsesTheOptionsWord) {
  const char* argv[] = {"f", "1", "u", "t", "1", "PageSize=tzS24mm Mirror=ON"};
  CupsArgs args;
  // Six words are the form without a file; the ASSERT keeps the options from being compared after
  // a failed parse.
  ASSERT_EQ(ParseCupsArgs(6, argv, &args), ArgsResult::kOk);
  EXPECT_EQ(Render(args.options), "[PageSize=tzS24mm][Mirror=ON]");
}

}  // namespace
}  // namespace cupsfilter
