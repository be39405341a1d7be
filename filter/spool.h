// The job's spool: numbered files in the spool directory, one command file
// and one raster file per sheet, the staging buffer in front of them, and
// the delivery that copies them to the output once the job is complete.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/file_util.h"
#include "filter/print_context.h"
#include "filter/raster_encode.h"

namespace labelfilter {

inline constexpr int64_t kSendBufferLimit = 16384;
inline constexpr size_t kSendBufferSize = 16448;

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
  fileutil::UniqueFd dirFd;
  fileutil::UniqueFd file;  // the spool file being written
  int64_t nFileBytes = 0;   // bytes written to it so far
  int32_t nNext = 0;        // number of the next file; files closed so far
  std::string path;         // the file last opened or delivered
  std::vector<int64_t> sizes;  // bytes of each closed file, by number
};

// Allocates the buffer; on failure prints "Insufficient memory!" and gives 1.
[[nodiscard]] int AllocSendBuffer(SendBuffer* pBuf);
void ReleaseSendBuffer(SendBuffer* pBuf);
void EmptySendBuffer(SendBuffer* pBuf);

// "<dir>/tzlw4100dxpagefile_<pid>_<n>"
std::string SpoolFilePath(const std::string& dir, pid_t pid, int n);
// "tzlw4100dxpagefile_<pid>_<n>", the same file's name in the directory.
std::string SpoolFileName(pid_t pid, int n);

// No open file; numbering starts again at 0.
void ResetSpoolState(SpoolState* pSpool, std::string dir, pid_t pid);

// Creates the next numbered file (never through a link, mode 0600). Gives 0,
// or -1 when a file is already open or it cannot be created.
[[nodiscard]] int OpenSpoolFile(SpoolState* pSpool);

// Writes to the open file; gives the number of bytes written (fewer on an
// error), or -1 when no file is open.
long WriteSpool(SpoolState* pSpool, const void* pData, size_t nCount);

// Records the open file's size and closes it; nothing when none is open.
void CloseSpoolFile(SpoolState* pSpool);

// Writes the staged bytes to the open file. Gives 0, or 1 (bytes stay
// staged) when not all were written.
[[nodiscard]] int FlushSendBuffer(SendBuffer* pBuf, SpoolState* pSpool);

// Stages one line command, flushing first when it would not fit. Gives 0, or
// the flush's result after reporting it (staged and new bytes are dropped).
int AppendToSendBuffer(SendBuffer* pBuf, SpoolState* pSpool, size_t nLength, const uint8_t* pBytes);

// Copies every spool file of the job to nOutFd in order, each command file
// with its sheet's byte count filled in, and removes each once its bytes
// have been written. Small files are gathered into blocks of up to 64 KiB,
// so a job of many small sheets costs few writes.
// Gives 0, or -1 after printing "Send data failed." when a file cannot be
// opened or the output cannot be written.
[[nodiscard]] int DeliverSpoolFiles(SpoolState* pSpool, int nOutFd);

// Line commands go to the staging buffer.
class SendBufferSink : public LineSink {
 public:
  SendBufferSink(SendBuffer* pBuf, SpoolState* pSpool) : buf_(pBuf), spool_(pSpool) {}
  void Append(const uint8_t* pData, size_t nLength) override { AppendToSendBuffer(buf_, spool_, nLength, pData); }

 private:
  SendBuffer* buf_;
  SpoolState* spool_;
};

}  // namespace labelfilter
