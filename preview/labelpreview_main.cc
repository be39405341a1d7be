// labelpreview: checks a printer job stream, summarizes and pictures it.
#include <cstdio>
#include <string>

#include "preview/preview_app.h"

// Turns the command line into PreviewOptions, then prints the usage or passes on RunPreview's exit
// status.
int main(int argc, char** argv) {
  labelpreview::PreviewOptions options;
  std::string error;
  if (labelpreview::ParsePreviewArgs(argc, argv, &options, &error) != labelpreview::kExitOk) {
    std::fprintf(stderr, "labelpreview: %s\n%s", error.c_str(), labelpreview::UsageText());
    return labelpreview::kExitUsage;
  }
  if (options.help) {
    std::fputs(labelpreview::UsageText(), stdout);
    // Buffered text may fail to go out only at the flush, so that decides the status.
    return std::fflush(stdout) == 0 ? labelpreview::kExitOk : labelpreview::kExitIo;
  }
  return labelpreview::RunPreview(options, stdout, stderr);
}
