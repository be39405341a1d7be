// labelbench: measures labelfilter on generated workloads against the cost
// of reading the input at all and against a netpbm halftoning pipeline.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/workloads.h"

namespace {

// Turns the command line into BenchOptions and hands them to RunBenchmarks, whose result becomes
// the exit status. Bad usage ends with 2 before anything is measured.
void Usage() {
  std::fputs("usage: labelbench --filter PATH --work DIR [--runs N] [--only TEXT] [--no-anchors] [--spool DIR]\n", stderr);
}

}  // namespace

int main(int argc, char** argv) {
  labelbench::BenchOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // A value option given as the last word matches no branch below and ends in the usage text.
    const bool has_value = i + 1 < argc;
    if (word == "--filter" && has_value) {
      options.filter_path = argv[++i];
    } else if (word == "--work" && has_value) {
      options.work_dir = argv[++i];
    } else if (word == "--runs" && has_value) {
      // Text that is no number gives 0, which RunBenchmarks refuses by returning 1.
      options.runs = std::atoi(argv[++i]);
    } else if (word == "--only" && has_value) {
      options.only = argv[++i];
    } else if (word == "--spool" && has_value) {
      options.spool_dir = argv[++i];
    } else if (word == "--no-anchors") {
      options.anchors = false;
    } else {
      Usage();
      return 2;
    }
  }
  if (options.filter_path.empty() || options.work_dir.empty()) {
    Usage();
    return 2;
  }
  return labelbench::RunBenchmarks(options);
}
