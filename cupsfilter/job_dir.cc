// The job's private directory and the clean-up after a stopped job.
#include "cupsfilter/job_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "common/file_util.h"
#include "common/private_dir.h"
#include "common/spool_names.h"
#include "cupsfilter/cancel_signal.h"

namespace cupsfilter {

// Manages the files around one job: a scratch directory, a saved copy of the input stream, and the
// spool files left by a given process. Failures to create or copy are returned to the caller,
// while the two removal functions report nothing.
bool MakeJobDir(const std::string& tmp_dir, std::string* path) {
  std::string templ = tmp_dir + "/labelcupsfilter-XXXXXX";
  // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated buffer.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) return false;
  *path = buf.data();
  return true;
}

void RemoveJobDir(const std::string& path) { fileutil::RemoveTree(path); }

void RemoveSpoolLeftovers(const std::string& spool_dir, pid_t pid) {
  const std::string page_prefix = spoolnames::SpoolFilePrefix(pid);
  const std::string trim_name = spoolnames::TrimFileName(pid);
  DIR* dir = ::opendir(spool_dir.c_str());
  if (dir == nullptr) return;
  // Names are collected first and unlinked after the scan, so the directory doesn't change under
  // readdir.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == trim_name) {
      names.push_back(name);
    } else if (name.starts_with(page_prefix) && name.size() > page_prefix.size() &&
               name.find_first_not_of("0123456789", page_prefix.size()) == std::string::npos) {
      names.push_back(name);
    }
  }
  for (const std::string& name : names) ::unlinkat(::dirfd(dir), name.c_str(), 0);
  ::closedir(dir);
}

bool CopyToPrivateFile(int from_fd, const std::string& path) {
  fileutil::UniqueFd out(fileutil::CreatePrivateFile(path.c_str(), O_WRONLY));
  if (!out.valid()) return false;
  char buf[65536];
  for (;;) {
    // Tested before each read; an interrupted read also comes back here, so a cancel signal can
    // end a wait for input.
    if (CancelRequested()) {
      errno = EINTR;
      return false;
    }
    ssize_t got = ::read(from_fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    if (!fileutil::WriteAll(out.get(), buf, static_cast<size_t>(got))) return false;
  }
  // A write error may surface only at close, so its result counts too.
  return out.Close();
}

}  // namespace cupsfilter
