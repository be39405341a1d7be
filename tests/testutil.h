// Helpers shared by the tests: byte comparison with a readable hex diff,
// private temporary directories, whole-file I/O and running a built program.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace testutil {

// Bytes from hex digits, blanks ignored: Hex("47 06 00") is "G\x06\0".
std::string Hex(std::string_view text);

// Side-by-side hex dump of the rows around the first difference, with sizes.
std::string HexDiff(std::string_view expected, std::string_view actual);

// A fresh directory under $TMPDIR (or /tmp), removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
void WriteFile(const std::string& path, std::string_view data);
void MakeDirs(const std::string& path);
void RemoveTree(const std::string& path);
// The directory part of a path: everything before its last "/".
std::string ParentDir(const std::string& path);

// A raw PPM page of the given size: white with a black bar across the
// middle third, a page every tape prints visibly.
std::string BarPageImage(int width, int height);

// A model's directories under the private root, made afresh: its files are
// gone, its directories and the shared temporary directories exist.
void FreshModelDirs(const std::string& model);

struct RunResult {
  int status = -1;  // exit status, or -signal when killed by a signal
  std::string out;
  std::string err;
  double seconds = 0;  // from the start to the end, wall time
  long peak_kib = 0;   // the program's peak resident memory (wait4's ru_maxrss)
};

struct RunOptions {
  std::string stdin_data;
  std::vector<std::string> env;  // "KEY=VALUE" set on top of the current environment; "KEY" alone unsets
  std::string cwd;
};

// Runs `path` with the argument vector `argv` (argv[0] included, so the
// invocation name can differ from the path) and collects its output.
RunResult RunProgram(const std::string& path, const std::vector<std::string>& argv,
                     const RunOptions& options = {});

}  // namespace testutil

// Byte streams are compared byte for byte; a failure prints a hex diff.
#define EXPECT_BYTES_EQ(expected, actual)                                         \
  do {                                                                            \
    const std::string label_exp_(expected), label_act_(actual);                   \
    EXPECT_TRUE(label_exp_ == label_act_) << testutil::HexDiff(label_exp_, label_act_); \
  } while (0)
#define ASSERT_BYTES_EQ(expected, actual)                                         \
  do {                                                                            \
    const std::string label_exp_(expected), label_act_(actual);                   \
    ASSERT_TRUE(label_exp_ == label_act_) << testutil::HexDiff(label_exp_, label_act_); \
  } while (0)
