// labelsettings: shows and changes the default print settings of a label
// printer model. The model comes from the program's own name.
#include <cstdio>

#include "common/debug_log.h"
#include "common/model_paths.h"
#include "settings/settings_tool.h"

int main(int argc, char** argv) {
  tzstore::SetDebugLogPath(fixedpaths::DebugLogPath().c_str());
  const char* invocation = argc > 0 ? argv[0] : "";
  const char* model = settingstool::FindModelCode(invocation);
  if (model == nullptr) return settingstool::RejectInvocationName(invocation, stdout);

  const settingstool::ToolPaths paths{fixedpaths::FuncFilePath(model), fixedpaths::RcFilePath(model),
                                      fixedpaths::RcNameFilePath};
  return settingstool::RunSettingsTool(model, argc, argv, paths, stdout);
}
