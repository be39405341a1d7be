// The CUPS filter's whole run: from CUPS's command line and the queue's PPD
// to the printer stream on standard output.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cupsfilter {

// Everything the run takes from outside its arguments; main fills it from
// the environment and the fixed paths.
struct FilterConfig {
  std::string ppd_path;     // the queue's PPD ($PPD)
  std::string printer;      // the queue's name ($PRINTER)
  std::string tmp_dir;      // where the job's private directory goes ($TMPDIR)
  std::string labelfilter;  // the installed labelfilter
  std::string spool_dir;    // labelfilter's spool directory
  std::string ghostscript = "gs";
  // The model's files by model code.
  std::function<std::string(std::string_view)> func_path, rc_path, paper_inf_path;
};

// Gives the exit status: 0 printed (or cancelled), 1 failed. Every failure
// is reported once on standard error with an "ERROR: " line.
int RunCupsFilter(int argc, const char* const* argv, const FilterConfig& config);

}  // namespace cupsfilter
