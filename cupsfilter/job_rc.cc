// Writing the per-job rc and paper information files.
#include "cupsfilter/job_rc.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/file_util.h"
#include "common/rc_file.h"

namespace cupsfilter {

std::string RcFileText(const tzstore::RcInfo& rc_info) {
  if (rc_info.printer_name[0] != '\0') return tzstore::FormatRcFile(&rc_info, nullptr);
  // labelfilter does not read the name; an empty one would leave "[]".
  tzstore::RcInfo named = rc_info;
  std::snprintf(named.printer_name, sizeof named.printer_name, "%s", "cups");
  return tzstore::FormatRcFile(&named, nullptr);
}

std::string PaperInfLine(const std::string& media, const PaperSize& size) {
  return media + ":\t" + std::to_string(size.width) + "\t" + std::to_string(size.height) + "\n";
}

bool WritePrivateFile(const std::string& path, const std::string& text) {
  fileutil::UniqueFd fd(fileutil::CreatePrivateFile(path.c_str(), O_WRONLY));
  if (!fd.valid()) return false;
  if (fileutil::WriteAll(fd.get(), text) && fd.Close()) return true;
  const int saved = errno;
  ::unlink(path.c_str());
  errno = saved;
  return false;
}

}  // namespace cupsfilter
