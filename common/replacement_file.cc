// Writing a file's new content beside it and renaming it into place.
#include "common/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fileutil {

ReplacementFile::~ReplacementFile() {
  // The caller may still be reading errno for the failure that abandoned
  // the copy.
  const int saved = errno;
  fd_.Reset();
  if (pending_) ::unlink(copy_path_.c_str());
  errno = saved;
}

bool ReplacementFile::Fail() {
  const int saved = errno;
  fd_.Reset();
  if (pending_) ::unlink(copy_path_.c_str());
  pending_ = false;
  errno = saved;
  return false;
}

bool ReplacementFile::Create(const std::string& path, const std::string& copy_path) {
  path_ = path;
  if (!copy_path.empty()) {
    copy_path_ = copy_path;
    fd_.Reset(CreateFreshFile(copy_path_.c_str(), O_WRONLY, 0600));
  } else {
    std::vector<char> name(path.begin(), path.end());
    const char kPattern[] = ".XXXXXX";
    name.insert(name.end(), kPattern, kPattern + sizeof kPattern);
    fd_.Reset(::mkostemp(name.data(), O_CLOEXEC));
    copy_path_ = name.data();
  }
  if (!fd_.valid()) return false;
  pending_ = true;
  return true;
}

bool ReplacementFile::CreateOutput(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Create(path) : false;
  // /dev/stdout and /proc/self/fd/1 are the system's own links: they stand
  // for what they lead to, a regular file included.
  const bool system_link = path.starts_with("/dev/") || path.starts_with("/proc/");
  if (S_ISLNK(st.st_mode)) {
    // Any other link is replaced like a file, never written through, unless
    // it leads to no regular file.
    if (::stat(path.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && !system_link)) return Create(path);
  } else if (S_ISREG(st.st_mode)) {
    return Create(path);
  }
  // No O_TRUNC or O_CREAT: a device or a FIFO is used as it is, and a file
  // behind /dev/stdout is added to as the shell opened it (> or >>).
  const int append = S_ISREG(st.st_mode) ? O_APPEND : 0;
  fd_.Reset(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | append));
  if (!fd_.valid()) return false;
  path_ = path;
  in_place_ = true;
  return true;
}

bool ReplacementFile::Write(std::string_view data) {
  if (!fd_.valid()) {
    errno = EBADF;
    return false;
  }
  if (in_place_) {
    held_.append(data);
    return true;
  }
  return WriteAll(fd_.get(), data) || Fail();
}

bool ReplacementFile::Finish(mode_t mode) {
  if (!fd_.valid()) {
    errno = EBADF;
    return false;
  }
  // A device keeps its own mode, and a FIFO cannot be synced.
  if (in_place_) return true;
  // The mode does not depend on the caller's umask.
  if (::fchmod(fd_.get(), mode) != 0 || ::fsync(fd_.get()) != 0 || !fd_.Close()) return Fail();
  return true;
}

bool ReplacementFile::PutInPlace() {
  if (in_place_) {
    if (!fd_.valid()) {
      errno = EINVAL;
      return false;
    }
    const bool written = WriteAll(fd_.get(), held_) && fd_.Close();
    if (!written) Fail();
    held_.clear();
    return written;
  }
  if (!pending_ || fd_.valid()) {
    errno = EINVAL;
    return false;
  }
  if (std::rename(copy_path_.c_str(), path_.c_str()) != 0) return Fail();
  pending_ = false;
  return true;
}

}  // namespace fileutil
