// Mounting a small tmpfs in a private mount namespace.
#include "tests/full_disk.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace testutil {

FullDisk::FullDisk(std::string dir, const std::string& size) : dir_(std::move(dir)) {
  if (::unshare(CLONE_NEWNS) != 0) {
    error_ = std::string("unshare: ") + std::strerror(errno);
    return;
  }
  // The mount must not reach the machine's namespace through shared
  // propagation.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    error_ = std::string("making / private: ") + std::strerror(errno);
    return;
  }
  const std::string options = "size=" + size + ",mode=0700";
  if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) != 0) {
    error_ = "mounting a tmpfs on " + dir_ + ": " + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

FullDisk::~FullDisk() {
  if (mounted_) (void)::umount2(dir_.c_str(), MNT_DETACH);
}

}  // namespace testutil
