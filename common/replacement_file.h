// A file's new content, written beside it and put in place with one rename:
// a reader sees the old file or the new one, never a part, and a failure
// leaves the old file as it was. A user's output path that names no regular
// file (a printer's device node, a FIFO, a terminal) is written in place
// instead: replacing it would break the device for every other program.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "common/file_util.h"

namespace fileutil {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  // Removes a copy that was not put in place.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the copy for `path`: at `copy_path`, replacing whatever stands
  // there and never through a link, or at a name of its own beside `path`
  // when `copy_path` is empty. False with errno.
  [[nodiscard]] bool Create(const std::string& path, const std::string& copy_path = "");
  // Creates the copy for an output path the user gave. When the path names
  // something that is not a regular file (a device, a FIFO, a link to one,
  // or /dev/stdout), that is opened now and written in place by PutInPlace
  // (the data is held until then, so a failure before it writes nothing);
  // a regular file, and a link to one, is replaced as by Create. False with
  // errno.
  [[nodiscard]] bool CreateOutput(const std::string& path);
  // Appends to the copy; short writes are continued. False with errno.
  [[nodiscard]] bool Write(std::string_view data);
  // Gives the copy its mode, flushes it to the disk and closes it. False
  // with errno (the copy is removed).
  [[nodiscard]] bool Finish(mode_t mode);
  // Renames the finished copy over the file. False with errno (the copy is
  // removed).
  [[nodiscard]] bool PutInPlace();
  // Finish and PutInPlace.
  [[nodiscard]] bool Commit(mode_t mode) { return Finish(mode) && PutInPlace(); }

  const std::string& copy_path() const { return copy_path_; }

 private:
  bool Fail();

  std::string path_;
  std::string copy_path_;
  UniqueFd fd_;
  bool pending_ = false;  // a copy exists that is not in place
  bool in_place_ = false;  // fd_ is the output itself; held_ waits for PutInPlace
  std::string held_;
};

}  // namespace fileutil
