// Build-time generator of the tape models' data files, all from the model
// table: under <out>/<model>/inf/ the function, rc, paper information and
// imaging area files; under <out>/<model>/lpd/ the LPRng input filter and
// printcap example (from the templates, with the install paths filled in);
// under <out>/ppd/ the PPDs. The build names the models it installs; a code
// missing from the table, or a table model the build does not name, is an
// error, so the install rules and the table cannot drift apart.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "common/file_util.h"
#include "models/model_files.h"

namespace {

bool MakeDir(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  std::fprintf(stderr, "gen_model_files: %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

bool WriteTextFile(const std::string& path, std::string_view text, mode_t mode = 0644) {
  fileutil::UniqueFd fd(fileutil::CreateFreshFile(path.c_str(), O_WRONLY, mode));
  if (fd.valid() && fileutil::WriteAll(fd.get(), text) && fd.Close()) return true;
  std::fprintf(stderr, "gen_model_files: %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

bool ReadTextFile(const std::string& path, std::string* text) {
  fileutil::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (fd.valid() && ::fstat(fd.get(), &st) == 0) {
    text->resize(static_cast<size_t>(st.st_size));
    ssize_t got = fileutil::ReadFull(fd.get(), text->data(), text->size());
    if (got == st.st_size) return true;
    if (got >= 0) errno = EIO;
  }
  std::fprintf(stderr, "gen_model_files: %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

struct Templates {
  std::string input_filter;
  std::string printcap;
};

bool WriteModel(const std::string& out, const labelimaging::ModelSpec& model, const models::InstallPaths& paths,
                const Templates& templates) {
  using namespace models;
  const std::string dir = out + "/" + std::string(model.code);
  const std::string inf = dir + "/inf/";
  const std::string lpd = dir + "/lpd/";
  return MakeDir(dir) && MakeDir(inf) && MakeDir(lpd) &&
         WriteTextFile(inf + FuncFileName(model), FuncFileText(model)) &&
         WriteTextFile(inf + RcFileName(model), RcFileText(model)) &&
         WriteTextFile(inf + PaperInfFileName(model), PaperInfText(model)) &&
         WriteTextFile(inf + std::string(kImagingAreaFileName), ImagingAreaText(model)) &&
         WriteTextFile(lpd + "labelif_" + std::string(model.code), FillTemplate(templates.input_filter, model, paths),
                       0755) &&
         WriteTextFile(lpd + "printcap.example", FillTemplate(templates.printcap, model, paths)) &&
         WriteTextFile(out + "/ppd/" + PpdFileName(model), PpdText(model));
}

int Run(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: gen_model_files OUTDIR VANTREL_DIR LABELFILTER TEMPLATE_DIR MODEL...\n");
    return 2;
  }
  const std::string out = argv[1];
  const models::InstallPaths paths{argv[2], argv[3]};
  const std::string template_dir = argv[4];
  std::set<std::string_view> named(argv + 5, argv + argc);
  for (const labelimaging::ModelSpec& model : labelimaging::TapeModels()) {
    if (named.erase(model.code) == 0) {
      std::fprintf(stderr, "gen_model_files: model %.*s of the table is not installed\n",
                   static_cast<int>(model.code.size()), model.code.data());
      return 1;
    }
  }
  for (std::string_view code : named) {
    std::fprintf(stderr, "gen_model_files: no model %.*s in the table\n", static_cast<int>(code.size()),
                 code.data());
    return 1;
  }

  Templates templates;
  if (!ReadTextFile(template_dir + "/labelif.in", &templates.input_filter) ||
      !ReadTextFile(template_dir + "/printcap.example.in", &templates.printcap)) {
    return 1;
  }
  if (!MakeDir(out) || !MakeDir(out + "/ppd")) return 1;
  for (const labelimaging::ModelSpec& model : labelimaging::TapeModels()) {
    if (!WriteModel(out, model, paths, templates)) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
