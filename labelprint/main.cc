// labelprint: text, bar-code and QR labels from the command line.
#include <cstdio>
#include <string>

#include "labelprint/labelprint_app.h"
#include "labelprint/options.h"

int main(int argc, char** argv) {
  labelprint::Options options;
  std::string message;
  labelprint::ExitStatus status = labelprint::ParseOptions(argc, argv, &options, &message);
  if (status == labelprint::ExitStatus::kOk && options.help) {
    std::fputs(labelprint::UsageText(), stdout);
    return std::fflush(stdout) == 0 ? 0 : static_cast<int>(labelprint::ExitStatus::kFile);
  }
  if (status == labelprint::ExitStatus::kOk) status = labelprint::RunLabelprint(options, &message);
  if (status != labelprint::ExitStatus::kOk) {
    std::fprintf(stderr, "labelprint: %s\n", message.c_str());
    if (status == labelprint::ExitStatus::kUsage) std::fputs(labelprint::UsageText(), stderr);
  }
  return static_cast<int>(status);
}
