// The files labelprint writes, all or none: each is written beside its
// place first and put in place only when every one of them is ready and
// the labels have gone where they go, so an error leaves no file behind
// (and an older file of the name as it was). A device or a FIFO is written
// in place, last of all.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/replacement_file.h"

namespace labelprint {

class OutputFiles {
 public:
  // Writes the copy of `path` ("-": standard output, written at Commit).
  // False with `detail` ("cannot write out.png: No space left on device").
  bool Add(const std::string& path, std::string bytes, std::string* detail);
  // Puts every file in place. False with `detail`.
  bool Commit(std::string* detail);

 private:
  std::vector<std::unique_ptr<fileutil::ReplacementFile>> files_;
  std::vector<std::string> paths_;
  std::string stdout_bytes_;
  bool to_stdout_ = false;
};

}  // namespace labelprint
