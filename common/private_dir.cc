// Making a job's private folder and removing it whole.
#include "common/private_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace fileutil {
namespace {

// Removes the entries of the folder open as `dir_fd`, depth first; the
// descriptor is closed.
void RemoveEntries(int dir_fd) {
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    ::close(dir_fd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const std::string& name : names) {
    // A link or a file goes by its name alone; only a real folder is
    // entered, opened without following a link.
    if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) continue;
    if (errno != EISDIR && errno != EPERM) continue;
    const int sub = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    RemoveEntries(sub);
    (void)::unlinkat(::dirfd(dir), name.c_str(), AT_REMOVEDIR);
  }
  ::closedir(dir);
}

}  // namespace

bool PrivateDir::Make(const std::string& parent, const std::string& prefix) {
  Remove();
  std::string templ = parent + "/" + prefix + "XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) return false;
  path_ = buf.data();
  return true;
}

void PrivateDir::Remove() {
  if (path_.empty()) return;
  RemoveTree(path_);
  path_.clear();
}

void RemoveTree(const std::string& path) {
  if (path.empty()) return;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) RemoveEntries(fd);
  (void)::rmdir(path.c_str());
}

}  // namespace fileutil
