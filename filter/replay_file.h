// The copy replay file: the darkness rows of a page's first copy, kept in a
// private temporary file for its later copies when copies are not collated.
// Created, written, read back and removed here alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace labelfilter {

inline constexpr size_t kPathSize = 1024;

// Creates a new, empty file for this process alone in $TMPDIR (default_dir
// when it is not set), named by the wall clock. Gives the read-write
// descriptor with its path in `path`, or -1.
[[nodiscard]] int CreateTempFile(const char* default_dir, char* path, size_t size);

class ReplayFile {
 public:
  ReplayFile() = default;
  ~ReplayFile() = default;  // an open file is left behind on the termination path
  ReplayFile(const ReplayFile&) = delete;
  ReplayFile& operator=(const ReplayFile&) = delete;

  // Starts a new file. False (reported) when it cannot be created.
  bool Create(const char* default_dir);
  bool is_open() const { return fd_ >= 0; }

  // Back to the first row, for the next copy.
  void Rewind();

  // Appends rows of the first copy. On a failure the file is dropped and
  // later copies cannot be made (reported).
  void Record(const uint8_t* rows, size_t bytes);

  // Reads the next rows of a later copy. A read interrupted by a signal is
  // repeated unless `stop` says the job is ending. False when the rows are
  // not there: without a file silently, else reported unless stopping.
  bool Replay(uint8_t* rows, size_t bytes, bool (*stop)());

  // Closes and removes the file; nothing when none is open.
  void Close();

 private:
  int fd_ = -1;
  char path_[kPathSize] = {};
};

}  // namespace labelfilter
