// The built labelfilter run on small page images with rc and paper
// information files of its own; whole outputs compared byte for byte with
// streams built here from the printer's byte rules.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "common/file_util.h"
#include "fixed_paths.h"
#include "tests/testutil.h"

// The tests write settings files and page images to a temporary directory, start the built filter
// as a child process and compare its exit status, messages and output bytes with what is due. Page
// and Sheet take the same string of row letters, one giving the input pixels and the other the
// printer bytes for them. The settings map has to be changed before WriteSettings puts it on disk;
// Run then starts the child and waits for it. Two tests call Spawn themselves, to signal a running
// job or to overlap several.
extern char** environ;

namespace {

const std::string kFilter = LABELFILTER_PATH;
const std::string kSpoolDir = fixedpaths::kVarTmpDir;
const std::string kSpoolPrefix = "tzlw4100dxpagefile_";

using testutil::Hex;

std::string Le32(uint32_t v) {
  std::string s;
  for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>(v >> (8 * k)));
  return s;
}

// The variable bytes of a command part.
struct Settings {
  // The defaults match what the settings of SetUp must produce, so a test that leaves settings_
  // alone can call Sheet without a Settings.
  uint8_t kind = 0x00;
  uint8_t tape_mm = 12;
  uint8_t mode = 0x00;
  uint8_t advanced = 0x18;  // chain off, no cut
  uint16_t margin = 14;
};

// The 81-byte command part of a sheet of `count` bytes in all.
std::string CommandPart(const Settings& s, uint32_t count) {
  // 58 is the length of the leading block, itself included: four 4-byte fields make 16, the ten
  // letters as two-byte characters 20, then come 19 zeros and 3 tape bytes. The five commands
  // after it add 8, 4, 4, 5 and 2 bytes, which gives 81.
  std::string p = Le32(58) + Le32(count) + Hex("02 01 00 01") + Le32(1);
  // Braces build a two-byte string from the letter and a zero; parentheses would be read as a
  // count and a fill character.
  for (char c : std::string("LW12Ss.dll")) p += std::string{c, '\0'};
  p += std::string(19, '\0');
  p += std::string{static_cast<char>(s.tape_mm), '\x01', '\0'};
  p += Hex("1B 69 63 84") + std::string{static_cast<char>(s.kind), static_cast<char>(s.tape_mm), 0, 0};
  p += Hex("1B 69 4D") + std::string{static_cast<char>(s.mode)};
  p += Hex("1B 69 4B") + std::string{static_cast<char>(s.advanced)};
  p += Hex("1B 69 64") + std::string{static_cast<char>(s.margin & 0xFF), static_cast<char>(s.margin >> 8)};
  p += Hex("4D 02");
  return p;
}

// Rows of a 70-dot page on 12 mm tape (printable dots 29..98 of the line).
// B: black; W: white; L: left half black (pixels 0..34, printed mirrored at
// dots 64..98); R: right half black (pixels 35..69, dots 29..63).
std::string RowPixels(char kind) {
  std::string row;
  for (int j = 0; j < 70; ++j) {
    const bool black = kind == 'B' || (kind == 'L' && j < 35) || (kind == 'R' && j >= 35);
    row += black ? std::string(3, '\0') : std::string(3, '\xFF');
  }
  return row;
}

// A row with ink is 47, a two-byte length with the low byte first, then the 16-byte line in
// PackBits form. For B, FE 00 is three zero bytes, 00 07 one literal byte that sets dots 29..31,
// F9 FF eight full bytes for dots 32..95, 00 E0 dots 96..98 and FE 00 three zero bytes: 3 + 1 + 8
// + 1 + 3 = 16. A row without ink is the single byte Z.
std::string LineCommand(char kind) {
  switch (kind) {
    case 'B':
      return Hex("47 0A 00 FE 00 00 07 F9 FF 00 E0 FE 00");
    case 'L':
      return Hex("47 08 00 F9 00 FD FF 00 E0 FE 00");
    case 'R':
      return Hex("47 08 00 FE 00 00 07 FD FF F9 00");
    default:
      return "Z";
  }
}

std::string Page(const std::string& rows) {
  std::string page = "P6\n70 " + std::to_string(rows.size()) + "\n255\n";
  for (char r : rows) page += RowPixels(r);
  return page;
}

// One sheet as the printer receives it.
std::string Sheet(const std::string& rows, bool last, const Settings& s = {}) {
  std::string lines;
  for (char r : rows) lines += LineCommand(r);
  // The count also covers the closing byte, and it stands ahead of the lines, so they have to be
  // built first.
  const uint32_t count = static_cast<uint32_t>(81 + lines.size() + 1);
  return CommandPart(s, count) + lines + (last ? "\x1A" : "\x0C");
}

// Callers pass the process id with a trailing "_", so that job 12 does not pick up the files of
// job 123. A directory that cannot be opened counts as empty.
std::vector<std::string> SpoolFilesOf(const std::string& pid_part) {
  std::vector<std::string> names;
  DIR* d = ::opendir(kSpoolDir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind(kSpoolPrefix + pid_part, 0) == 0) names.push_back(name);
  }
  ::closedir(d);
  return names;
}

std::vector<std::string> DirEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  return names;
}

// Starts the filter with the given descriptors as its standard streams.
pid_t Spawn(const std::vector<std::string>& argv, int in, int out, int err, const std::string& tmpdir) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    // An inherited TMPDIR is dropped, as two entries of one name would leave it open which one the
    // filter reads.
    if (std::string_view(*e).rfind("TMPDIR=", 0) != 0) env_strings.push_back(*e);
  }
  env_strings.push_back("TMPDIR=" + tmpdir);
  std::vector<char*> envp, args;
  // The pointers go into the strings themselves, so they are taken once the vector has stopped
  // growing; a later push_back could move the strings.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (auto& a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child allocates nothing after the fork, as its argument and environment arrays are
    // ready. The copies dup2 makes stay open across execve even if the originals are
    // close-on-exec. 126 tells a failed redirection from a failed start, 127.
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) _exit(126);
    ::execve(kFilter.c_str(), args.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// One number covers both endings: 0 or more is the exit code, a negative value the signal, as -15
// for SIGTERM, and -1000 a failed wait. A crash can therefore not pass for an expected exit
// status.
int WaitStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1000;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testutil::MakeDirs(kSpoolDir);
    testutil::MakeDirs(fixedpaths::kTmpDir);  // the debug log's directory
    testutil::MakeDirs(tmp_);
    settings_ = {{"Collate", "OFF"},    {"Copies", "1"},      {"Chain", "OFF"},  {"Brightness", "0"},
                 {"Contrast", "0"},     {"Halftone", "Binary"}, {"NoCut", "ON"}, {"TrimTape", "OFF"},
                 {"AutoTypeCut", "OFF"}, {"Mirror", "OFF"},    {"Resolution", "180"}, {"Margin", "0"},
                 {"Media", "tzS12mm"}};
  }

  // Writes both files anew, so it has to run after the last change to settings_. By default the 12
  // mm row gives width 70 and the height passed in, and a 9 mm row ahead of it makes the filter
  // choose by name. A given paperinf replaces the whole file, and height is then unused.
  void WriteSettings(int height, const std::string& paperinf = "") {
    std::string rc = "[lw4100]\n";
    for (const auto& [key, value] : settings_) rc += key + "=" + value + "\n";
    testutil::WriteFile(rc_, rc);
    testutil::WriteFile(pi_, paperinf.empty() ? "tzS9mm:\t50\t10\ntzS12mm:\t70\t" + std::to_string(height) + "\n"
                                               : paperinf);
  }

  // Nine entries with the program name, one of the two counts main accepts. "cat" must stay last,
  // because OutToAFile replaces the last entry.
  std::vector<std::string> Args() const { return {"labelfilter", "-P", "lw", "-pi", pi_, "-rc", rc_, "-out", "cat"}; }

  // Runs one job to its end. A job that ends normally leaves none of its
  // spool files and no trim file behind; `leftovers` removes those of a job
  // that was not delivered.
  testutil::RunResult Run(const std::string& input, std::vector<std::string> argv = {},
                          const std::string& tmpdir = "", bool leftovers = false) {
    if (argv.empty()) argv = Args();
    testutil::TempDir io;
    testutil::WriteFile(io / "in", input);
    // The child gets plain files, not pipes, so a large output cannot block it while this process
    // waits.
    fileutil::UniqueFd in(::open((io / "in").c_str(), O_RDONLY));
    fileutil::UniqueFd out(::open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    fileutil::UniqueFd err(::open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    const pid_t pid = Spawn(argv, in.get(), out.get(), err.get(), tmpdir.empty() ? tmp_ : tmpdir);
    testutil::RunResult r;
    r.status = WaitStatus(pid);
    r.out = testutil::ReadFile(io / "out");
    r.err = testutil::ReadFile(io / "err");
    const std::vector<std::string> left = SpoolFilesOf(std::to_string(pid) + "_");
    if (leftovers) {
      for (const std::string& name : left) ::unlink((kSpoolDir + "/" + name).c_str());
    } else {
      EXPECT_EQ(left, std::vector<std::string>{});
    }
    EXPECT_FALSE(testutil::FileExists(kSpoolDir + "/" + kSpoolPrefix + "Trim_" + std::to_string(pid)));
    return r;
  }

  // Declared first because the three paths below are built from it, and members are initialised in
  // order of declaration.
  testutil::TempDir dir_;
  const std::string rc_ = dir_ / "tzlw4100rc";
  const std::string pi_ = dir_ / "paperinflw4100";
  const std::string tmp_ = dir_ / "tmp";
  std::map<std::string, std::string> settings_;
};

constexpr char kReady[] = "INFO: The printer is ready to print.\n";

TEST_F(FilterTest, OnePage) {
  WriteSettings(6);
  const auto r = Run(Page("BWLRWB"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kReady);
  const std::string expected = Sheet("BWLRWB", true);
  EXPECT_BYTES_EQ(expected, r.out);
  // 81 command bytes, 13 + 1 + 11 + 11 + 1 + 13 line bytes and the page end.
  EXPECT_BYTES_EQ(Le32(81 + 50 + 1), r.out.substr(4, 4));
}

TEST_F(FilterTest, ThreeUncollatedCopiesOfTwoPages) {
  settings_["Copies"] = "3";
  WriteSettings(3);
  const auto r = Run(Page("BWL") + Page("RRW"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kReady);
  const std::string a = Sheet("BWL", false), b = Sheet("RRW", false);
  // Copies of a page stay together. The page end 0C closes the first five sheets, and the last
  // copy of the last page ends in 1A.
  EXPECT_BYTES_EQ(a + a + a + b + b + Sheet("RRW", true), r.out);
  EXPECT_EQ(DirEntries(tmp_), std::vector<std::string>{});  // no replay file left
}

TEST_F(FilterTest, CollateOnPrintsEveryPageOnce) {
  settings_["Copies"] = "3";
  settings_["Collate"] = "ON";
  WriteSettings(3);
  const auto r = Run(Page("BWL") + Page("RRW"));
  EXPECT_EQ(r.status, 0);
  EXPECT_BYTES_EQ(Sheet("BWL", false) + Sheet("RRW", true), r.out);
}

TEST_F(FilterTest, SettingsReachTheCommandPart) {
  settings_["Mirror"] = "ON";
  settings_["AutoTypeCut"] = "ON";
  settings_["Chain"] = "ON";
  settings_["NoCut"] = "OFF";
  settings_["Resolution"] = "360";
  settings_["Margin"] = "254";
  WriteSettings(2);
  const auto r = Run(Page("BW"));
  EXPECT_EQ(r.status, 0);
  Settings s;
  s.kind = 0x09;
  s.mode = 0xC0;
  s.advanced = 0x40;
  // 1800 is 0x0708 and goes out as 08 07, so both margin bytes differ from the default 14, which
  // is 0E 00.
  s.margin = 1800;
  EXPECT_BYTES_EQ(Sheet("BW", true, s), r.out);
}

TEST_F(FilterTest, HeaderNumbersDoNotSteerThePage) {
  WriteSettings(3);
  // The header claims a single pixel with a maximum of 1, while 70 by 3 pixels follow; the size
  // has to come from the paper information.
  std::string input = "P6\n1 1\n1\n";
  for (char r : std::string("LWR")) input += RowPixels(r);
  const auto r = Run(input);
  EXPECT_EQ(r.status, 0);
  EXPECT_BYTES_EQ(Sheet("LWR", true), r.out);
}

TEST_F(FilterTest, EmptyInput) {
  WriteSettings(6);
  const auto r = Run("");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: No pages found!\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(FilterTest, MalformedSecondHeaderStillPrintsTheFirstPage) {
  WriteSettings(2);
  // The extra newline begins a header that never completes, so the end of input after it is
  // malformed and not a normal end of pages. The message appears, but the page already read keeps
  // the status at 0.
  const auto r = Run(Page("BL") + "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, std::string("Error: error occurred at print phase !!\n") + kReady);
  EXPECT_BYTES_EQ(Sheet("BL", true), r.out);
}

TEST_F(FilterTest, CopiesZeroPrintsNothing) {
  // The unread pixels of the first page stand where the next header is
  // looked for: a malformed header, which ends the pages.
  settings_["Copies"] = "0";
  WriteSettings(2);
  const auto r = Run(Page("BL") + Page("BL"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, std::string("Error: error occurred at print phase !!\n") + kReady);
  EXPECT_EQ(r.out, "");
}

TEST_F(FilterTest, InputEndingInsideThePageLeavesItsRowsBlank) {
  WriteSettings(6);
  const std::string page = Page("BBBBBB");
  // One row of 210 bytes is cut off. The five complete black rows are expected blank as well, and
  // the sheet keeps its full six lines.
  const auto r = Run(page.substr(0, page.size() - 70 * 3));
  EXPECT_EQ(r.status, 0);
  EXPECT_BYTES_EQ(Sheet("WWWWWW", true), r.out);
}

TEST_F(FilterTest, ArgumentErrors) {
  WriteSettings(2);
  struct Case {
    std::vector<std::string> argv;
    int status;
    std::string err;
  };
  // Five and ten arguments fail main's count check with status 1. The other cases have nine, so
  // they pass it and fail later: a second plain argument, no -rc, a -P with no value after it, and
  // an output path in a directory that does not exist.
  const Case cases[] = {
      {{"labelfilter", "-pi", pi_, "-rc", rc_}, 1, "ERROR: Need arguments: job-id user title copies options [file]\n"},
      {{"labelfilter", "-P", "lw", "-pi", pi_, "-rc", rc_, "-out", "cat", "extra"},
       1,
       "ERROR: Need arguments: job-id user title copies options [file]\n"},
      {{"labelfilter", "-pi", pi_, "-rc", rc_, "-out", "cat", rc_, "second"}, 2, "Error: second :invalid option !!\n"},
      {{"labelfilter", "-P", "lw", "-pi", pi_, "-port", "SERIAL", "-out", "cat"}, 2, "Error: invalid option !!\n"},
      {{"labelfilter", "-pi", pi_, "-rc", rc_, "-out", "cat", rc_, "-P"}, 2, "Error: -P :invalid option !!\n"},
      {{"labelfilter", "-P", "lw", "-pi", pi_, "-rc", rc_, "-out", dir_ / "no/such/dir"},
       1,
       "Error: " + (dir_ / "no/such/dir") + " :cannot open file !!\n"},
  };
  for (const Case& c : cases) {
    const auto r = Run(Page("BL"), c.argv);
    EXPECT_EQ(r.status, c.status) << c.argv.size();
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(FilterTest, ElevenArgumentsWithPortAccepted) {
  WriteSettings(2);
  std::vector<std::string> argv = Args();
  argv.push_back("-port");
  argv.push_back("SERIAL");
  const auto r = Run(Page("BL"), argv);
  EXPECT_EQ(r.status, 0);
  EXPECT_BYTES_EQ(Sheet("BL", true), r.out);
}

TEST_F(FilterTest, PaperInfoCodesSixAndSeven) {
  // A space stands in place of the tab between width and height, which makes the row malformed
  // (6). Further down the file has just the 9 mm row, so the name is not found (7).
  WriteSettings(0, "tzS12mm:\t70 2\n");
  auto r = Run(Page("BL"));
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.err, "Error: tzS12mm :invalid format found in paperinf !!\n");
  EXPECT_EQ(r.out, "");

  WriteSettings(0, "tzS9mm:\t50\t2\n");
  r = Run(Page("BL"));
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.err, "Error: tzS12mm: paper info not found in paperinf !!\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(FilterTest, OutToAFile) {
  WriteSettings(2);
  const std::string out = dir_ / "job.out";
  testutil::WriteFile(out, "old contents that must go");
  std::vector<std::string> argv = Args();
  // The stream goes to this path in place of "cat", and standard output stays empty. The old text
  // has to be gone, not followed by the new bytes.
  argv.back() = out;
  const auto r = Run(Page("LB"), argv);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_BYTES_EQ(Sheet("LB", true), testutil::ReadFile(out));
}

TEST_F(FilterTest, TrimmingKeepsTheInkedRows) {
  // 400 rows with ink only in row 200: one line remains.
  settings_["TrimTape"] = "ON";
  WriteSettings(400);
  std::string rows(400, 'W');
  rows[200] = 'B';
  const auto r = Run(Page(rows));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kReady);
  EXPECT_BYTES_EQ(Sheet("B", true), r.out);
}

TEST_F(FilterTest, TrimmedUncollatedCopiesOfTwoPages) {
  // Each page is trimmed from the untrimmed height, once, and its copies
  // come from the replay file.
  settings_["TrimTape"] = "ON";
  settings_["Copies"] = "2";
  WriteSettings(400);
  std::string first(400, 'W'), second(400, 'W');
  first.replace(100, 200, std::string(100, 'L') + std::string(100, 'R'));  // rows 100..299
  second[10] = 'B';                                                        // rows 10..149 remain
  const auto r = Run(Page(first) + Page(second));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kReady);
  const std::string kept1 = first.substr(100, 200);
  // Ink in row 10 alone keeps 140 rows here, while in TrimmingKeepsTheInkedRows ink in row 200 of
  // an equally tall page keeps one. The place of the ink matters as well as its extent.
  const std::string kept2 = second.substr(10, 140);
  EXPECT_BYTES_EQ(Sheet(kept1, false) + Sheet(kept1, false) + Sheet(kept2, false) + Sheet(kept2, true), r.out);
  EXPECT_EQ(DirEntries(tmp_), std::vector<std::string>{});
  EXPECT_FALSE(testutil::FileExists(kSpoolDir + "/tzlw4100dxpagefile_Trim"));
}

TEST_F(FilterTest, ReplayFileThatCannotBeCreatedFailsTheJob) {
  settings_["Copies"] = "2";
  WriteSettings(2);
  // TMPDIR names a directory that was never made, and two copies need a replay file there. The job
  // is not delivered, so Run is told to delete its spool files.
  const auto r = Run(Page("BL"), Args(), dir_ / "missing", true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: Unable to create a temporay file\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(FilterTest, NonsenseGeometryNeverCrashes) {
  struct Case {
    const char* size;
    std::string input;
  };
  const Case cases[] = {
      {"0\t10", "P6\n0 10\n255\n"},
      {"70\t-5", Page("BB")},
      {"-70\t5", Page("BB")},
      {"70000\t3", Page("BBB")},
      {"3000\t2", "P6\n3000 2\n255\n" + std::string(3000 * 2 * 3, '\x60')},
      {"70\t32767", Page("BBB")},
      {"32767\t32767", Page("BBB")},
  };
  for (const char* halftone : {"Binary", "ErrorDiffusion", "Dither"}) {
    for (const char* trim : {"OFF", "ON"}) {
      settings_["Halftone"] = halftone;
      settings_["TrimTape"] = trim;
      for (const Case& c : cases) {
        WriteSettings(0, std::string("tzS12mm:\t") + c.size + "\n");
        const auto r = Run(c.input);
        EXPECT_EQ(r.status, 0) << c.size << " " << halftone << " " << trim << ": " << r.err;
        // The exact bytes are not compared here, just that the stream begins with the length field
        // 3A 00 00 00. A crash would show above as a negative status.
        EXPECT_EQ(r.out.substr(0, 4), Le32(58)) << c.size;
      }
    }
  }
}

TEST_F(FilterTest, TerminationDuringALongJob) {
  WriteSettings(30000);
  int in[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);  // the filter must not hold its own input open
  const std::string out_path = dir_ / "out", err_path = dir_ / "err";
  fileutil::UniqueFd out(::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  fileutil::UniqueFd err(::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  const pid_t pid = Spawn(Args(), in[0], out.get(), err.get(), tmp_);
  ASSERT_GT(pid, 0);
  ::close(in[0]);

  // The header and a part of the page; the filter then waits for more.
  const std::string start = "P6\n70 30000\n255\n" + RowPixels('B') + RowPixels('W');
  // The two rows are 420 of the 6,300,000 pixel bytes the page needs, so the filter cannot finish
  // it, and they are few enough for the pipe to take at once.
  ASSERT_EQ(::write(in[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));
  // Once the raster file of the sheet exists the sheet has started.
  const std::string raster = kSpoolDir + "/" + kSpoolPrefix + std::to_string(pid) + "_1";
  // 3000 waits of 10 ms limit this to about 30 s. A signal sent sooner could reach a filter that
  // has not begun the sheet.
  for (int waited = 0; !testutil::FileExists(raster) && waited < 3000; ++waited) ::usleep(10000);
  // A non-fatal check, so that the child is still signalled and reaped when the sheet did not
  // start.
  EXPECT_TRUE(testutil::FileExists(raster)) << "the sheet did not start within 30 s";
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  // The write end stays open until the child is gone, so that the signal and not the end of input
  // stops it.
  const int status = WaitStatus(pid);
  ::close(in[1]);

  EXPECT_EQ(status, 0);
  EXPECT_EQ(testutil::ReadFile(out_path), "");
  EXPECT_EQ(testutil::ReadFile(err_path), "");
  // The spool files written so far stay; nothing else of the job does.
  const std::string mine = std::to_string(pid) + "_";
  EXPECT_EQ(SpoolFilesOf(mine).size(), 2u);
  for (const std::string& name : SpoolFilesOf(mine)) ::unlink((kSpoolDir + "/" + name).c_str());
  EXPECT_FALSE(testutil::FileExists(kSpoolDir + "/" + kSpoolPrefix + "Trim_" + std::to_string(pid)));
}

TEST_F(FilterTest, EightJobsAtOnceWithTrimmingAndCopies) {
  settings_["TrimTape"] = "ON";
  settings_["Copies"] = "2";
  settings_["Halftone"] = "ErrorDiffusion";
  WriteSettings(600);
  constexpr int kJobs = 8;
  // Every job has its own ink rows, so a mix-up of trim or replay files shows.
  std::vector<std::string> inputs;
  for (int k = 0; k < kJobs; ++k) {
    std::string a(600, 'W'), b(600, 'W');
    // Job 0 has ink in rows 160..399 and job 7 in rows 300..469, and k also shifts the order of
    // the letters, so no two first pages trim to the same lines.
    for (int y = 160 + 20 * k; y < 400 + 10 * k; ++y) a[y] = "BLR"[(y + k) % 3];
    b[30 + k] = 'B';
    b[500 - k] = 'L';
    inputs.push_back(Page(a) + Page(b));
  }
  std::vector<std::string> alone;
  // Runs one at a time give the reference that the overlapping runs must match.
  for (int k = 0; k < kJobs; ++k) {
    const auto r = Run(inputs[k]);
    ASSERT_EQ(r.status, 0);
    alone.push_back(r.out);
  }
  std::vector<pid_t> pids;
  for (int k = 0; k < kJobs; ++k) {
    const std::string in_path = dir_ / ("in" + std::to_string(k));
    testutil::WriteFile(in_path, inputs[k]);
    fileutil::UniqueFd in(::open(in_path.c_str(), O_RDONLY));
    fileutil::UniqueFd out(::open((dir_ / ("out" + std::to_string(k))).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    fileutil::UniqueFd err(::open((dir_ / ("err" + std::to_string(k))).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    // The jobs are all started before the first wait and share one TMPDIR, so equal replay file
    // names would collide. The descriptors close at the end of the pass, while the child keeps its
    // own copies.
    pids.push_back(Spawn(Args(), in.get(), out.get(), err.get(), tmp_));
  }
  for (int k = 0; k < kJobs; ++k) EXPECT_EQ(WaitStatus(pids[k]), 0) << k;
  for (pid_t pid : pids) {
    EXPECT_EQ(SpoolFilesOf(std::to_string(pid) + "_"), std::vector<std::string>{});
    EXPECT_FALSE(testutil::FileExists(kSpoolDir + "/" + kSpoolPrefix + "Trim_" + std::to_string(pid)));
  }
  for (int k = 0; k < kJobs; ++k) {
    SCOPED_TRACE(k);
    EXPECT_BYTES_EQ(alone[k], testutil::ReadFile(dir_ / ("out" + std::to_string(k))));
    EXPECT_EQ(testutil::ReadFile(dir_ / ("err" + std::to_string(k))), kReady);
  }
  EXPECT_EQ(DirEntries(tmp_), std::vector<std::string>{});
}

}  // namespace
