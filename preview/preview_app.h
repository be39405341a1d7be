// The labelpreview program apart from its entry: command line, reading the
// job stream, printing summaries and writing the pictures.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace labelpreview {

enum ExitStatus {
  kExitOk = 0,
  kExitMalformed = 1,  // the stream is not a well-formed job
  kExitUsage = 2,
  kExitIo = 3,         // a file could not be read or written
};

// Longer input is refused rather than held in memory.
inline constexpr size_t kMaxStreamBytes = size_t{256} << 20;

struct PreviewOptions {
  std::string input_path;  // empty: standard input
  std::string prefix;      // empty: derived from the input
  int scale = 4;
  bool pbm = false;
  bool quiet = false;
  bool check_only = false;
  bool help = false;
};

const char* UsageText();

// Gives kExitOk, or kExitUsage with the reason in `error`.
[[nodiscard]] int ParsePreviewArgs(int argc, const char* const* argv, PreviewOptions* options, std::string* error);

// FILE "dir/job.bin" gives "dir/job"; standard input gives "labelpreview".
std::string DefaultPrefix(const std::string& input_path);

// Reads, checks, summarizes and pictures the job; gives the exit status.
// Messages go to `out` (summaries) and `err` (faults).
[[nodiscard]] int RunPreview(const PreviewOptions& options, std::FILE* out, std::FILE* err);

}  // namespace labelpreview
