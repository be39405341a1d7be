// Names of the system's fixed files, formed from the fixed roots.
#include "common/model_paths.h"

#include "fixed_paths.h"

namespace fixedpaths {
namespace {

// Joins fixed root folders with a model, printer or other name to give complete paths. Files of a
// model go through ModelDir, and most of those in its inf folder through InfFile. The functions
// only build strings: they never touch the disk, and they insert the name unchanged, without
// checking it.
std::string ModelDir(std::string_view model) {
  std::string dir(kVantrelDir);
  dir += '/';
  dir += model;
  return dir;
}

// The model appears twice, as folder and inside the file name: model "m1" with "tz" and "func"
// gives "m1/bin/inf/tzm1func" below the root. An empty suffix ends the name at the model.
std::string InfFile(std::string_view model, std::string_view prefix, std::string_view suffix) {
  std::string path = ModelDir(model);
  path += "/bin/inf/";
  path += prefix;
  path += model;
  path += suffix;
  return path;
}

}  // namespace

std::string FuncFilePath(std::string_view model) { return InfFile(model, "tz", "func"); }
std::string RcFilePath(std::string_view model) { return InfFile(model, "tz", "rc"); }
std::string PaperInfPath(std::string_view model) { return InfFile(model, "paperinf", ""); }
std::string ImagingAreaPath(std::string_view model) { return ModelDir(model) + "/bin/inf/ImagingArea"; }

std::string CupsToolPath(std::string_view model) {
  std::string path = ModelDir(model) + "/bin/lpd/tzpapertoolcups_";
  path += model;
  return path;
}

std::string RcNameFilePath(std::string_view name) {
  std::string path(kVarTmpDir);
  path += "/lprng_";
  path += name;
  path += "_rcname";
  return path;
}

std::string PpdFilePath(std::string_view printer) {
  std::string path(kCupsPpdDir);
  path += '/';
  path += printer;
  path += ".ppd";
  return path;
}

std::string DebugLogPath() { return std::string(kTmpDir) + "/tzlw_lprng_debuglog.txt"; }
std::string SharedStatePath() { return std::string(kVarTmpDir) + "/Stdsharedlw4100dx2006060601"; }
std::string TmpPpdCopyPath() { return std::string(kTmpDir) + "/pTmpPPD"; }
std::string SpoolDir() { return kVarTmpDir; }
std::string DefaultTempDir() { return kTmpDir; }

}  // namespace fixedpaths
