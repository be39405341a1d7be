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

SpawnRequest GhostscriptSpawn(const std::vector<std::string>& args, const std::string& private_dir) {
  SpawnRequest spawn;
  spawn.program = args.empty() ? std::string("gs") : args[0];
  spawn.search_path = spawn.program.find('/') == std::string::npos;
  spawn.args = args;
  // Ghostscript takes its temporary folder from TMPDIR (TEMP on some
  // builds); fontconfig may write its cache under HOME.
  spawn.clean_env = true;
  spawn.env = {"PATH=/usr/bin:/bin", "LC_ALL=C", "TMPDIR=" + private_dir, "TEMP=" + private_dir,
               "TMP=" + private_dir, "HOME=" + private_dir};
  spawn.default_signals = true;
  spawn.bounds.own_process_group = true;
  spawn.bounds.die_with_parent = true;
  return spawn;
}

}  // namespace process
