// The job's spool: numbered files in the spool directory, one command file
// and one raster file per sheet, the staging buffer in front of them, and
// the delivery that copies them to the output once the job is complete.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/file_util.h"
#include "imaging/label_imaging.h"

namespace labelfilter {

inline constexpr int64_t kSendBufferLimit = 16384;
inline constexpr size_t kSendBufferSize = 16448;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// A buffer from malloc/calloc; the allocation may fail, so it is checked.
using HeapBytes = std::unique_ptr<uint8_t[], FreeDeleter>;

struct SendBuffer {
  HeapBytes data;
  int64_t used = 0;
};

struct SpoolState {
  std::string dir;  // the spool directory
  pid_t pid = 0;
  // The spool directory, held open from the first file on: each file is
  // then made, opened and removed by its name alone, without walking the
  // whole path again for every sheet.
  fileutil::UniqueFd dir_fd;
  fileutil::UniqueFd file;  // the spool file being written
  int64_t file_bytes = 0;   // bytes written to it so far
  int32_t next = 0;        // number of the next file; files closed so far
  std::string path;         // the file last opened or delivered
  std::vector<int64_t> sizes;  // bytes of each closed file, by number
};

// Allocates the buffer; on failure prints "Insufficient memory!" and gives
// false.
[[nodiscard]] bool AllocSendBuffer(SendBuffer* buf);
void ReleaseSendBuffer(SendBuffer* buf);
void EmptySendBuffer(SendBuffer* buf);

// "<dir>/tzlw4100dxpagefile_<pid>_<n>"
std::string SpoolFilePath(const std::string& dir, pid_t pid, int n);
// "tzlw4100dxpagefile_<pid>_<n>", the same file's name in the directory.
std::string SpoolFileName(pid_t pid, int n);

// No open file; numbering starts again at 0.
void ResetSpoolState(SpoolState* spool, std::string dir, pid_t pid);

// Creates the next numbered file (never through a link, mode 0600). False
// when a file is already open or it cannot be created.
[[nodiscard]] bool OpenSpoolFile(SpoolState* spool);

// Writes to the open file; gives the number of bytes written (fewer on an
// error), or -1 when no file is open.
long WriteSpool(SpoolState* spool, const void* data, size_t count);

// Records the open file's size and closes it; nothing when none is open.
void CloseSpoolFile(SpoolState* spool);

// Writes the staged bytes to the open file. False (the bytes not written
// stay staged) when not all were written.
[[nodiscard]] bool FlushSendBuffer(SendBuffer* buf, SpoolState* spool);

// Stages one line command, flushing first when it would not fit. False when
// that flush failed, after reporting it (staged and new bytes are dropped).
bool AppendToSendBuffer(SendBuffer* buf, SpoolState* spool, size_t length, const uint8_t* bytes);

// Ends the open raster file: flushes the staged lines, writes the page end
// byte and closes the file. Nothing when no file is open.
void FinishRasterFile(SpoolState* spool, SendBuffer* buf, uint8_t page_end);

// Copies every spool file of the job to out_fd in order and removes each
// once its bytes have been written. A sheet is two files, its commands and
// its raster lines; the first file of each pair gets the sheet's byte count
// (32 bits, little endian) at byte_count_offset. Pairs are counted from the
// job's first file, also after a raster file that could not be made (kept
// for compatibility). Small files are gathered into blocks of up to 64 KiB,
// so a job of many small sheets costs few writes.
// False after printing "Send data failed." when a file cannot be opened or
// the output cannot be written.
[[nodiscard]] bool DeliverSpoolFiles(SpoolState* spool, int out_fd, size_t byte_count_offset);

// Line commands go to the staging buffer. A failed flush is reported there
// and the next lines are staged again (kept for compatibility), so the sink
// never refuses bytes.
class SendBufferSink final : public labelimaging::ByteSink {
 public:
  SendBufferSink(SendBuffer* buf, SpoolState* spool) : buf_(buf), spool_(spool) {}
  bool Write(const uint8_t* data, size_t length) override {
    (void)AppendToSendBuffer(buf_, spool_, length, data);
    return true;
  }

 private:
  SendBuffer* buf_;
  SpoolState* spool_;
};

}  // namespace labelfilter
