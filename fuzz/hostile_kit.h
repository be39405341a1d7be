// Shared by the hostile input, fault and load tests: the filter's job files
// (rc, paper information, page images), programs started without waiting,
// canary files that must never change, and listings of the fixed
// directories under the build's private root.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hostile {

// The default settings of a job as rc file text; `overrides` replace or add
// entries ("Copies" -> "3").
std::string RcText(const std::map<std::string, std::string>& overrides = {});

// Paper information with the 12 mm tape's page at the given size, plus the
// other built-in tapes.
std::string PaperInfText(int width, int height);

// One PPM page of width x height pixels: a pattern that differs from page to
// page (seed) with white rows at both ends, so trimming has work to do.
std::string PpmPage(int width, int height, unsigned seed);

// A program started in the background: standard input from a file (or
// /dev/null), standard output and error into files.
struct Started {
  pid_t pid = -1;
  std::string out_path;
  std::string err_path;
};
Started Start(const std::string& program, const std::vector<std::string>& argv, const std::string& stdin_path,
              const std::string& out_path, const std::string& err_path, const std::vector<std::string>& env = {});

// Runs the program as on a full disk: no file may grow (RLIMIT_FSIZE 0,
// SIGXFSZ ignored, so writes fail with EFBIG as they would with ENOSPC).
// Its standard output and error are pipes, which the limit does not touch;
// they must stay below a pipe's capacity.
struct LimitedRun {
  int status = -1;
  std::string out;
  std::string err;
};
LimitedRun RunOnFullDisk(const std::string& program, const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {});

// The same with standard input a pipe: *input_fd is its writing end, for
// the caller to feed and close.
Started StartPiped(const std::string& program, const std::vector<std::string>& argv, int* input_fd,
                   const std::string& out_path, const std::string& err_path, const std::vector<std::string>& env = {});

// Waits for the program; after `grace_seconds` without an end it is killed
// (SIGKILL) and *stuck set. Gives the exit status, or -signal.
int Wait(pid_t pid, int grace_seconds, bool* stuck);

// A file that must never change: its bytes, owner and mode are kept.
class Canary {
 public:
  // Creates the file with `content`; with `other_owner` it belongs to
  // nobody (when we may give it away: running as root).
  Canary(std::string path, std::string content, bool other_owner = false);
  const std::string& path() const { return path_; }
  // "" when unchanged, otherwise what changed.
  std::string Changes() const;
  // The same, except that bytes appended after the original content are
  // allowed (a log file).
  std::string ChangesBesidesAppending() const;

 private:
  std::string path_;
  std::string content_;
  uid_t uid_ = 0;
  mode_t mode_ = 0;
};

// Whether files can be given to another user (we run as root).
bool CanChown();

// Entries of a directory, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& dir);

// Entries of the spool directory that belong to the filter's spool (spool
// files and trim files).
std::vector<std::string> SpoolEntries();

// Removes the filter's spool and trim files from the spool directory (left
// there on purpose by terminated jobs).
void ClearSpool();

// The fixed directories of the build's private root, created with the modes
// of the real ones (1777).
void MakeFixedDirs();

// True when the build points the fixed roots at a private tree.
bool HavePrivateRoot();

}  // namespace hostile
