// A private, empty folder for one job: made by mkdtemp (mode 0700, a new
// name, never through a link someone planted) and removed with everything
// in it when the object goes, links removed as links, never followed. A
// program that reads documents from outside (Ghostscript) gets it as its
// only place to write.
#pragma once

#include <string>

namespace fileutil {

class PrivateDir {
 public:
  PrivateDir() = default;
  ~PrivateDir() { Remove(); }
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  // Makes "<parent>/<prefix>XXXXXX". False with errno set.
  [[nodiscard]] bool Make(const std::string& parent, const std::string& prefix);
  // Removes the folder and its contents now; nothing when there is none.
  void Remove();

  bool valid() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Removes the folder `path` and everything in it without following links.
void RemoveTree(const std::string& path);

}  // namespace fileutil
