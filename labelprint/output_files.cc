// OutputFiles over ReplacementFile: a copy not put in place is removed with
// its owner, whatever path the program takes out.
#include "labelprint/output_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_util.h"

namespace labelprint {

bool OutputFiles::Add(const std::string& path, std::string bytes, std::string* detail) {
  if (path == "-") {
    to_stdout_ = true;
    stdout_bytes_ += bytes;
    return true;
  }
  auto file = std::make_unique<fileutil::ReplacementFile>();
  if (!file->CreateOutput(path) || !file->Write(bytes) || !file->Finish(0644)) {
    *detail = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  files_.push_back(std::move(file));
  paths_.push_back(path);
  return true;
}

bool OutputFiles::Commit(std::string* detail) {
  for (size_t i = 0; i < files_.size(); ++i) {
    if (!files_[i]->PutInPlace()) {
      *detail = "cannot write " + paths_[i] + ": " + std::strerror(errno);
      return false;
    }
  }
  if (to_stdout_ && !fileutil::WriteAll(STDOUT_FILENO, stdout_bytes_)) {
    *detail = std::string("cannot write the standard output: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace labelprint
