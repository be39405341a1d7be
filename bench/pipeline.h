// Runs a pipeline of programs the way a shell would (first stage reading a
// file, last stage writing a file, pipes between them) and measures its wall
// time and the peak resident memory of every stage.
#pragma once

#include <string>
#include <vector>

namespace labelbench {

using Command = std::vector<std::string>;  // program path and its arguments

struct StageUsage {
  int status = -1;         // exit status, or -signal
  long max_rss_kb = 0;     // peak resident memory of the stage's process
  double cpu_seconds = 0;  // user and system time of the stage's process
};

struct PipelineRun {
  bool ok = false;  // every stage started and exited with 0
  double seconds = 0;
  std::vector<StageUsage> stages;
  std::string error;  // why ok is false
};

// Starts every stage at once, the input file on the first stage's standard
// input, the output file (created or emptied) on the last stage's standard
// output and every stage's standard error appended to the error file, and
// waits for all of them.
PipelineRun RunPipeline(const std::vector<Command>& stages, const std::string& input_path,
                        const std::string& output_path, const std::string& error_path);

}  // namespace labelbench
