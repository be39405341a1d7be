// Entry of tzpapertoollpr: the installed name carries the model code.
#include "common/debug_log.h"
#include "common/model_paths.h"
#include "papertool/lpr_tool.h"

int main(int argc, char** argv) {
  tzstore::SetDebugLogPath(fixedpaths::DebugLogPath().c_str());
  return papertool::lprng::RunLprTool(argc, argv, [](std::string_view model) {
    papertool::lprng::LprModelFiles files;
    files.funcPath = fixedpaths::FuncFilePath(model);
    files.paperInfPath = fixedpaths::PaperInfPath(model);
    files.rcPath = fixedpaths::RcFilePath(model);
    files.imagingAreaPath = fixedpaths::ImagingAreaPath(model);
    files.cupsToolPath = fixedpaths::CupsToolPath(model);
    return files;
  });
}
