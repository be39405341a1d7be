// labelcupsfilter: the CUPS filter of the label printer queues. CUPS starts
// it with job-id user title copies options [file] and the queue's PPD in
// $PPD; it renders the document with Ghostscript and prints it through
// labelfilter with the model's files.
#include <cstdlib>
#include <string>

#include "common/debug_log.h"
#include "common/model_paths.h"
#include "cupsfilter/filter_run.h"
#include "fixed_paths.h"

int main(int argc, char** argv) {
  tzstore::SetDebugLogPath(fixedpaths::DebugLogPath().c_str());
  auto env = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : "");
  };
  cupsfilter::FilterConfig config;
  config.ppd_path = env("PPD");
  config.printer = env("PRINTER");
  config.tmp_dir = env("TMPDIR").empty() ? fixedpaths::DefaultTempDir() : env("TMPDIR");
  config.labelfilter = LABELFILTER_INSTALL_PATH;
  config.spool_dir = fixedpaths::SpoolDir();
  config.func_path = [](std::string_view m) { return fixedpaths::FuncFilePath(m); };
  config.rc_path = [](std::string_view m) { return fixedpaths::RcFilePath(m); };
  config.paper_inf_path = [](std::string_view m) { return fixedpaths::PaperInfPath(m); };
  return cupsfilter::RunCupsFilter(argc, argv, config);
}
