// Line reading, lookup by name and rewriting of the model files.
#include "papertool/format_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "papertool/label_format.h"
#include "tests/testutil.h"

namespace papertool {
namespace {

// Tests the line readers, the lookup by name and the rewrite, with files in temporary directories.
// The lookup and the rewrite both fetch whole lines, which ReadWholeLine joins from pieces the
// size of the buffer, so lines longer than the buffer turn up in all three parts. The rewrite
// tests pass a lambda as the transform and then check the content and whether a "$$$" copy is
// left.
TEST(ReadFileLine, KeepsLineEndsAndSplitsAtTheBuffer) {
  testutil::TempDir dir;
  const std::string path = dir / "f";
  testutil::WriteFile(path, "one\n\ntwo");
  std::FILE* fp = std::fopen(path.c_str(), "r");
  ASSERT_NE(fp, nullptr);
  char buf[kLineBufferSize];
  EXPECT_EQ(ReadFileLine(buf, fp), 4);
  EXPECT_STREQ(buf, "one\n");
  EXPECT_EQ(ReadFileLine(buf, fp), 1);
  EXPECT_STREQ(buf, "\n");
  EXPECT_EQ(ReadFileLine(buf, fp), 3);
  EXPECT_STREQ(buf, "two");
  EXPECT_EQ(ReadFileLine(buf, fp), 0);
  std::fclose(fp);

  // 1501 bytes with the line end. The first call returns 1023 and keeps room for the NUL; the
  // second returns the other 477 letters and the line end, 478 bytes.
  testutil::WriteFile(path, std::string(1500, 'x') + "\nend\n");
  fp = std::fopen(path.c_str(), "r");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(ReadFileLine(buf, fp), 1023);
  EXPECT_EQ(ReadFileLine(buf, fp), 1500 - 1023 + 1);
  std::string whole;
  ASSERT_TRUE(ReadWholeLine(fp, &whole));
  EXPECT_EQ(whole, "end\n");
  EXPECT_FALSE(ReadWholeLine(fp, &whole));
  std::fclose(fp);
}

TEST(MatchLabelFormatLine, ReadsTheNameLengthAndComparesExactly) {
  // Two hex digits give the length of the name after the slash. 04 takes "Test" out of
  // "Test:\t70", so "Tes" and "Test2" do not match. 21 is 33, over the limit of 32, and 09 asks
  // for more than the line holds. In "TzL041D046A5F3C/Tes\n" the four bytes take in the line end
  // and differ from "Tes".
  struct Case {
    const char* line;
    const char* name;
    const char* id;  // nullptr: no match
  } cases[] = {
      {"TzL_tzS12mm__040A032A5F3C/Test\n", "Test", "TzL_tzS12mm__040A032A5F3C"},
      {"TzL_tzS12mm__040A032A5F3C/Test:\t70\t353\n", "Test", "TzL_tzS12mm__040A032A5F3C"},
      {"*PageSize TzL_tzS12mm__040A032A5F3C/Test:\t\"          \"\n", "Test", "TzL_tzS12mm__040A032A5F3C"},
      {"TzL_tzS12mm__040A032A5F3C/Test\n", "test", nullptr},
      {"TzL_tzS12mm__040A032A5F3C/Test\n", "Tes", nullptr},
      {"TzL_tzS12mm__040A032A5F3C/Test\n", "Test2", nullptr},
      {"TzL_tzS12mm__0G0A032A5F3C/Test\n", "Test", nullptr},   // not hex
      {"TzL_tzS12mm__210A032A5F3C/" "012345678901234567890123456789012", "012345678901234567890123456789012",
       nullptr},                                                 // 33 > 32
      {"TzL_tzS12mm__090A032A5F3C/Test\n", "Test\n", nullptr},   // promises more than the line holds
      {"TzL_tzS12mm__050A032A5F3C/Test", "Test", nullptr},
      {"no marker /Test\n", "Test", nullptr},
      // Identifiers without a tape name (15 characters).
      {"TzL041D046A5F3C/Test\n", "Test", "TzL041D046A5F3C"},
      {"*PageSize TzL101D046A5F3C/New Label Format:\t\"          \"\n", "New Label Format", "TzL101D046A5F3C"},
      {"TzL041D046A5F3C/Tes\n", "Tes", nullptr},
      {"TzL201D046A5F3C/0123456789012345678901234567890", "0123456789012345678901234567890", nullptr},
  };
  for (const Case& c : cases) {
    std::string id;
    bool found = MatchLabelFormatLine(c.line, c.name, &id);
    EXPECT_EQ(found, c.id != nullptr) << c.line;
    // Rows that expect no match have a null id, which must not be compared with a string.
    if (found && c.id != nullptr) {
      EXPECT_EQ(id, c.id) << c.line;
    }
  }
}

TEST(FindLabelFormat, FirstMatchWinsAndPageSizeFilterApplies) {
  testutil::TempDir dir;
  const std::string path = dir / "ppd";
  testutil::WriteFile(path,
                      "*DefaultPageSize: TzL_tzS12mm__040A032A1111/Test\n"
                      "*ImageableArea TzL_tzS12mm__040A032A2222/Test:\t\"0 0 1 1\"\n"
                      "*PageSize TzL_tzS12mm__040A032A3333/Test:\t\"          \"\n"
                      "*PageSize TzL_tzS12mm__040A032A4444/Test:\t\"          \"\n");
  std::string id;
  // The filter wants "*PageSize" at the very start, so the default and imageable area lines are
  // passed over and 3333 comes before 4444. Without it the first line already matches, giving
  // 1111.
  EXPECT_EQ(FindLabelFormat(path, "Test", true, &id), FindResult::kFound);
  EXPECT_EQ(id, "TzL_tzS12mm__040A032A3333");
  EXPECT_EQ(FindLabelFormat(path, "Test", false, &id), FindResult::kFound);
  EXPECT_EQ(id, "TzL_tzS12mm__040A032A1111");
  EXPECT_EQ(FindLabelFormat(path, "Other", false, &id), FindResult::kNotFound);
  errno = 0;
  EXPECT_EQ(FindLabelFormat(dir / "missing", "Test", false, &id), FindResult::kCannotOpen);
  EXPECT_EQ(errno, ENOENT);
}

TEST(FindLabelFormat, SeesNamesBehindLongLines) {
  testutil::TempDir dir;
  const std::string path = dir / "f";
  // A long line must not be taken for several lines: its tail would begin
  // with a marker of its own.
  std::string long_line = "#" + std::string(1022, 'x') + "TzL_tzS12mm__040A032A5F3C/Test\n";
  // 1 + 1022 = 1023 bytes stand before the marker, as many as one ReadFileLine call returns, so
  // the second piece begins exactly at "TzL".
  testutil::WriteFile(path, long_line + "TzL_tzS12mm__040A032A6666/Test\n");
  std::string id;
  EXPECT_EQ(FindLabelFormat(path, "Test", false, &id), FindResult::kFound);
  EXPECT_EQ(id, "TzL_tzS12mm__040A032A5F3C");
  testutil::WriteFile(path, long_line);
  EXPECT_EQ(FindLabelFormat(path, "Test", true, &id), FindResult::kNotFound);
}

std::string Rewrite(const std::string& path, const LineTransform& transform, bool expect_ok = true) {
  EXPECT_EQ(RewriteFile(path, transform), expect_ok);
  return testutil::ReadFile(path);
}

TEST(RewriteFile, ReplacesTheFileThroughACopy) {
  testutil::TempDir dir;
  const std::string path = dir / "paperinf";
  const std::string long_line = std::string(3000, 'y') + "\n";
  testutil::WriteFile(path, "a\n" + long_line + "drop me\nlast");
  // Appending nothing drops a line. The at_end call gets "last" a second time only to show that
  // its line end is missing; appending it there would double it.
  std::string out = Rewrite(path, [](std::string_view line, bool at_end, std::string* out) {
    if (at_end) {
      AppendOnOwnLine(line, "added\n", out);
      return;
    }
    if (line.find("drop") != std::string_view::npos) return;
    out->append(line);
    if (line == "a\n") out->append("after a\n");
  });
  EXPECT_BYTES_EQ("a\nafter a\n" + long_line + "last\nadded\n", out);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_FALSE(testutil::FileExists(path + ".$$$"));
}

TEST(RewriteFile, AppendsToAnEmptyFileAndAfterAFinalLineEnd) {
  testutil::TempDir dir;
  const std::string path = dir / "ImagingArea";
  // For an empty file the at_end line is empty and no line end is put in front. In the second run
  // the last line already ends in one.
  auto append = [](std::string_view line, bool at_end, std::string* out) {
    if (at_end) {
      AppendOnOwnLine(line, "new\n", out);
    } else {
      out->append(line);
    }
  };
  testutil::WriteFile(path, "");
  EXPECT_BYTES_EQ("new\n", Rewrite(path, append));
  EXPECT_BYTES_EQ("new\nnew\n", Rewrite(path, append));
}

TEST(RewriteFile, FailureLeavesTheFileAsItWas) {
  testutil::TempDir dir;
  // Skips the at_end call, which would otherwise write the last line twice.
  auto copy = [](std::string_view line, bool at_end, std::string* out) {
    if (!at_end) out->append(line);
  };
  errno = 0;
  EXPECT_FALSE(RewriteFile(dir / "missing", copy));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(testutil::FileExists(dir / "missing.$$$"));

  // A read error (a directory opens but cannot be read): nothing replaced.
  testutil::MakeDirs(dir / "adir");
  EXPECT_FALSE(RewriteFile(dir / "adir", copy));
  EXPECT_FALSE(testutil::FileExists(dir / "adir.$$$"));

  // A write error (the file size limit stands in for a full disk): the copy
  // is removed, the file keeps its content and the call ends.
  const std::string path = dir / "func";
  const std::string content = std::string(200, 'z') + "\n";
  testutil::WriteFile(path, content);
  // The limit holds for the whole process, and a lowered hard limit cannot be raised again without
  // privilege, so a child takes it.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // SIGXFSZ ends the process by default; when it is ignored, the write fails with EFBIG instead.
    signal(SIGXFSZ, SIG_IGN);
    // 100 bytes is less than the 201 of the content, so the copy cannot be completed.
    struct rlimit limit = {100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    bool ok = RewriteFile(path, copy);
    // _exit skips destructors, so the child does not remove the directory the parent still checks.
    // Status 0 is the expected EFBIG, 1 a rewrite that succeeded, 2 another errno and 3 a failed
    // setrlimit.
    _exit(ok ? 1 : (errno == EFBIG ? 0 : 2));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_BYTES_EQ(content, testutil::ReadFile(path));
  EXPECT_FALSE(testutil::FileExists(path + ".$$$"));
}

TEST(RewriteFile, ReplacesALinkAtTheCopyNameInsteadOfWritingThroughIt) {
  testutil::TempDir dir;
  const std::string path = dir / "rc";
  const std::string victim = dir / "victim";
  testutil::WriteFile(victim, "untouched\n");
  testutil::WriteFile(path, "Media=tzS12mm\n");
  // The link takes the name RewriteFile uses for its copy; writing through it would change the
  // victim.
  ASSERT_EQ(symlink(victim.c_str(), (path + ".$$$").c_str()), 0);
  auto copy = [](std::string_view line, bool at_end, std::string* out) {
    if (!at_end) out->append(line);
  };
  EXPECT_BYTES_EQ("Media=tzS12mm\n", Rewrite(path, copy));
  EXPECT_BYTES_EQ("untouched\n", testutil::ReadFile(victim));
}

}  // namespace
}  // namespace papertool
