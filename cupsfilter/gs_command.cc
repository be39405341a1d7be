// Ghostscript's argument vector.
#include "cupsfilter/gs_command.h"

namespace cupsfilter {

std::vector<std::string> GhostscriptArgs(const GsRequest& request) {
  std::vector<std::string> args = {request.program, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOINTERPOLATE"};
  if (request.ownSize) {
    args.insert(args.end(), {"-sDEVICE=pgmraw", "-r180"});
  } else {
    args.insert(args.end(), {"-sDEVICE=ppmraw", "-r180",
                             "-g" + std::to_string(request.page.width) + "x" + std::to_string(request.page.height),
                             "-dFIXEDMEDIA",
                             // Scale every page onto the label, turning landscape pages: PDF,
                             // PostScript and EPS each have their own switch.
                             "-dFitPage", "-dPDFFitPage", "-dPSFitPage", "-dEPSFitPage"});
  }
  if (!request.pageList.empty()) args.push_back("-sPageList=" + request.pageList);
  args.insert(args.end(), {"-sstdout=%stderr", "-sOutputFile=%stdout"});
  // A name that begins with "-" would be read as a switch.
  const std::string document = request.document.starts_with("-") ? "./" + request.document : request.document;
  for (int i = 0; i < request.passes; ++i) args.push_back(document);
  return args;
}

}  // namespace cupsfilter
