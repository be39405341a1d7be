// Ghostscript's argument vector.
#include "common/gs_command.h"

#include "imaging/page_units.h"

namespace process {

std::vector<std::string> GhostscriptArgs(const GsRequest& request) {
  std::vector<std::string> args = {request.program, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOINTERPOLATE"};
  args.insert(args.end(), {"-sDEVICE=pgmraw", "-r" + std::to_string(labelimaging::kResolutionDpi)});
  if (!request.page_list.empty()) args.push_back("-sPageList=" + request.page_list);
  args.insert(args.end(), {"-sstdout=%stderr", "-sOutputFile=%stdout"});
  // A name that begins with "-" would be read as a switch.
  const std::string document = request.document.starts_with("-") ? "./" + request.document : request.document;
  for (int i = 0; i < request.passes; ++i) args.push_back(document);
  return args;
}

}  // namespace process
