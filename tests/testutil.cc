// Helpers shared by the tests.
#include "tests/testutil.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/child_process.h"
#include "common/file_util.h"
#include "common/model_paths.h"
#include "fixed_paths.h"

namespace testutil {
namespace {

// Gives tests their byte comparison, scratch files and program runs. HexDiff finds the first
// mismatch and has HexRow format each side's rows, with an asterisk at that byte and blanks past
// the end. RunProgram builds on the file helpers: it puts the input in a TempDir, points the
// child's three streams at files there, waits, and reads the results back. Most file helpers
// report trouble as a test failure and do not throw.
std::string HexRow(std::string_view data, size_t offset, size_t diff_at) {
  char buf[8];
  std::string row;
  for (size_t i = offset; i < offset + 16; ++i) {
    if (i < data.size()) {
      std::snprintf(buf, sizeof buf, "%c%02X", i == diff_at ? '*' : ' ',
                    static_cast<unsigned char>(data[i]));
      row += buf;
    } else {
      row += "   ";
    }
  }
  return row;
}

}  // namespace

std::string Hex(std::string_view text) {
  std::string out;
  unsigned value = 0;
  int digits = 0;
  for (char c : text) {
    if (c == ' ') continue;
    // Setting bit 0x20 folds letters to lower case: 'F' becomes 'f', giving 5 + 10 = 15. The
    // digits of "47" give 4 * 16 + 7 = 71, which is 'G'.
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    if (++digits == 2) {
      out.push_back(static_cast<char>(value));
      value = 0;
      digits = 0;
    }
  }
  return out;
}

std::string HexDiff(std::string_view expected, std::string_view actual) {
  // When one text is a prefix of the other, this ends at the shorter length.
  size_t first = 0;
  while (first < expected.size() && first < actual.size() && expected[first] == actual[first]) ++first;
  std::ostringstream out;
  out << "expected " << expected.size() << " bytes, actual " << actual.size()
      << " bytes, first difference at offset " << first << " (0x" << std::hex << first << std::dec << ")\n";
  // Starts two full rows before the row that differs: offset 100 rounds down to 96, and 96 - 32 =
  // 64. Below 32 the subtraction would wrap around, so the dump starts at 0.
  size_t start = first >= 32 ? (first & ~size_t{15}) - 32 : 0;
  size_t end = std::max(expected.size(), actual.size());
  for (size_t row = start, shown = 0; row < end && shown < 8; row += 16, ++shown) {
    char off[24];
    std::snprintf(off, sizeof off, "%08zx", row);
    out << off << " exp" << HexRow(expected, row, first) << "\n";
    out << "         act" << HexRow(actual, row, first) << "\n";
  }
  return out.str();
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/labeltest.XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  }
  path_ = buf.data();
}

TempDir::~TempDir() { RemoveTree(path_); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts even when its target is gone.
  return lstat(path.c_str(), &st) == 0;
}

void WriteFile(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

void MakeDirs(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) ADD_FAILURE() << "cannot create " << path << ": " << ec.message();
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  // This overload reports errors through `ec`, which is dropped: a missing path is fine, and a
  // failed removal does not throw out of ~TempDir.
  std::filesystem::remove_all(path, ec);
}

RunResult RunProgram(const std::string& path, const std::vector<std::string>& argv,
                     const RunOptions& options) {
  RunResult result;
  // Files take any amount of output without the parent having to drain pipes while the child runs.
  // The directory goes away on return, after the output has been copied into the result.
  TempDir io;
  const std::string in_path = io / "stdin", out_path = io / "stdout", err_path = io / "stderr";
  WriteFile(in_path, options.stdin_data);
  fileutil::UniqueFd in(open(in_path.c_str(), O_RDONLY | O_CLOEXEC));
  fileutil::UniqueFd out(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  fileutil::UniqueFd err(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!in.valid() || !out.valid() || !err.valid()) {
    ADD_FAILURE() << "cannot open the files of the run: " << std::strerror(errno);
    return result;
  }

  // The program is `path`, whatever name argv[0] shows it under.
  process::SpawnRequest request;
  request.program = path;
  request.args = argv;
  if (request.args.empty()) request.args.push_back(path);
  request.stdin_fd = in.get();
  request.stdout_fd = out.get();
  request.stderr_fd = err.get();
  request.env = options.env;
  request.cwd = options.cwd;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = process::Spawn(request);
  if (pid < 0) {
    // What a shell reports for a program it cannot run.
    result.status = 127;
    return result;
  }
  int status = 0;
  rusage usage{};
  pid_t waited;
  // wait4 reports the usage of this one child, so earlier runs do not affect its peak memory. A
  // signal only restarts the wait.
  while ((waited = ::wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  if (waited != pid) {
    ADD_FAILURE() << "cannot wait for " << path << ": " << std::strerror(errno);
    return result;
  }
  // Taken before the output is read back, so that reading does not count as run time.
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peak_kib = usage.ru_maxrss;
  // An exit with code 3 gives 3; a death by signal 9 gives -9.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

// A path without a slash comes back whole, since rfind then returns npos; "/a" gives an empty
// string.
std::string ParentDir(const std::string& path) { return path.substr(0, path.rfind('/')); }

std::string BarPageImage(int width, int height) {
  std::string page = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y) {
    // Multiplying before dividing keeps the bounds close to the thirds: for height 10, rows 3 to 5
    // are black.
    const char value = (y >= height / 3 && y < 2 * height / 3) ? '\0' : '\xff';
    page.append(static_cast<size_t>(width) * 3, value);
  }
  return page;
}

void FreshModelDirs(const std::string& model) {
  // Removal comes first, or it could take newly made directories with it. The temporary
  // directories are only made to exist here.
  RemoveTree(std::string(fixedpaths::kVantrelDir) + "/" + model);
  MakeDirs(ParentDir(fixedpaths::FuncFilePath(model)));
  MakeDirs(ParentDir(fixedpaths::CupsToolPath(model)));
  MakeDirs(fixedpaths::kTmpDir);
  MakeDirs(fixedpaths::kVarTmpDir);
}

}  // namespace testutil
