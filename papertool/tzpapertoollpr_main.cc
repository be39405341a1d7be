// Entry of tzpapertoollpr: the installed name carries the model code.
#include "common/debug_log.h"
#include "common/model_paths.h"
#include "papertool/lpr_tool.h"

// Sets the debug log path before the tool starts, then passes RunLprTool a callback that builds
// the five file paths of a model once the tool supplies the model's name.
int main(int argc, char** argv) {
  tzstore::SetDebugLogPath(fixedpaths::DebugLogPath().c_str());
  return papertool::lprng::RunLprTool(argc, argv, [](std::string_view model) {
    papertool::lprng::LprModelFiles files;
    files.func_path = fixedpaths::FuncFilePath(model);
    files.paper_inf_path = fixedpaths::PaperInfPath(model);
    files.rc_path = fixedpaths::RcFilePath(model);
    files.imaging_area_path = fixedpaths::ImagingAreaPath(model);
    files.cups_tool_path = fixedpaths::CupsToolPath(model);
    return files;
  });
}
