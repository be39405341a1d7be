// labelprint: text, bar-code and QR labels from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "labelprint/labelprint_app.h"
#include "labelprint/listings.h"
#include "labelprint/options.h"

namespace {

// stdout is buffered, so a full disk or a closed pipe may show only at the flush; its result
// decides the exit status.
int PrintOut(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : static_cast<int>(labelprint::ExitStatus::kFile);
}

}  // namespace

int main(int argc, char** argv) {
  labelprint::Options options;
  std::string message, listing;
  std::vector<std::string> warnings;
  labelprint::ExitStatus status = labelprint::ParseOptions(argc, argv, &options, &message);
  // Help goes first: ParseOptions returns at the first --help without checking how the options fit
  // together.
  if (status == labelprint::ExitStatus::kOk && options.help) return PrintOut(labelprint::HelpText());
  if (status == labelprint::ExitStatus::kOk && options.listing != labelprint::Listing::kNone) {
    status = labelprint::MakeListing(options, &listing, &message);
    // A listing that failed falls through to the message below, with nothing written to the
    // standard output.
    if (status == labelprint::ExitStatus::kOk) return PrintOut(listing);
  } else if (status == labelprint::ExitStatus::kOk) {
    status = labelprint::RunLabelprint(options, &message, &warnings);
  }
  // Warnings are printed whatever the status, so those of a failed run come before its error.
  for (const std::string& warning : warnings) std::fprintf(stderr, "labelprint: %s\n", warning.c_str());
  if (status != labelprint::ExitStatus::kOk) {
    std::fprintf(stderr, "labelprint: %s\n", message.c_str());
    // Only a malformed command line gets the usage; an unknown name or a failed job gets its
    // message alone.
    if (status == labelprint::ExitStatus::kUsage) std::fputs(labelprint::UsageText(), stderr);
  }
  return static_cast<int>(status);
}
