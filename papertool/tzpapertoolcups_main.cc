// Entry of tzpapertoolcups: the installed name carries the model code.
#include "common/debug_log.h"
#include "common/model_paths.h"
#include "papertool/cups_tool.h"

int main(int argc, char** argv) {
  tzstore::SetDebugLogPath(fixedpaths::DebugLogPath().c_str());
  papertool::CupsToolPaths paths;
  paths.ppd_path_for = [](std::string_view printer) { return fixedpaths::PpdFilePath(printer); };
  paths.tmp_ppd_path = fixedpaths::TmpPpdCopyPath();
  return papertool::RunCupsTool(argc, argv, paths);
}
