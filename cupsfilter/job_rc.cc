// Writing the per-job rc and paper information files.
#include "cupsfilter/job_rc.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_util.h"

namespace cupsfilter {

std::string RcFileText(const tzstore::RcInfo& rcInfo) {
  std::string text = "[";
  text += rcInfo.szPrinterName[0] != '\0' ? rcInfo.szPrinterName : "cups";
  text += "]\n";
  for (int i = 0; i < tzstore::kParamCount && i < rcInfo.nParamCount; ++i) {
    const tzstore::Param& p = rcInfo.pParamList[i];
    text += p.pszName;
    text += '=';
    if (p.nItemCount == 0) {
      text += std::to_string(p.nValue);
    } else if (p.nIndex >= 0 && p.nIndex < p.nItemCount) {
      text += p.ppszItem[p.nIndex];
    } else if (i == tzstore::PARAM_MEDIA) {
      text += rcInfo.szCustomMedia;
    }
    text += '\n';
  }
  return text;
}

std::string PaperInfLine(const std::string& media, const PaperSize& size) {
  return media + ":\t" + std::to_string(size.width) + "\t" + std::to_string(size.height) + "\n";
}

bool WritePrivateFile(const std::string& path, const std::string& text) {
  fileutil::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return false;
  if (fileutil::WriteAll(fd.get(), text) && fd.Close()) return true;
  const int saved = errno;
  ::unlink(path.c_str());
  errno = saved;
  return false;
}

}  // namespace cupsfilter
