// A small tmpfs mounted on a test's folder in a mount namespace of the test
// process's own (as `unshare -m` would make), so that a device or an output
// file on it meets a full disk; the machine's mounts never see it, and the
// programs the test starts afterwards share it. Needs root.
//
//   testutil::TempDir dir;
//   testutil::FullDisk disk(dir.path(), "64k");
//   if (!disk.mounted()) ...   // not root, or no namespace
#pragma once

#include <string>

namespace testutil {

class FullDisk {
 public:
  FullDisk(std::string dir, const std::string& size);
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Why it is not mounted, "" when it is.
  const std::string& error() const { return error_; }

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace testutil
