// The filter benchmark: its workloads, the settings files each one needs,
// the measurement of the filter and of the two anchors on the same pixels,
// and the report.
#pragma once

#include <string>

namespace labelbench {

struct BenchOptions {
  std::string filter_path;  // the labelfilter program to measure
  std::string work_dir;     // page images, settings files and logs
  int runs = 5;             // runs of every pipeline; the median is reported
  std::string only;        // when not empty, only workloads whose name contains it
  bool anchors = true;     // measure the floor and the netpbm pipelines too
  // The filter's spool directory. When given, it is made again before every
  // run of the filter: a directory that once held many files stays large
  // and slow to search, and one workload would slow down the next.
  std::string spool_dir;
};

// Generates the workloads, measures them and prints the report on standard
// output. Gives 0, or 1 after printing why on standard error.
[[nodiscard]] int RunBenchmarks(const BenchOptions& options);

}  // namespace labelbench
