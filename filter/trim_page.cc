// Tape trimming of one page.
#include "filter/trim_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "filter/ppm_reader.h"
#include "imaging/trim.h"

namespace labelfilter {
namespace {

constexpr size_t kReadBlock = 1 << 20;

// Reads up to bytes darkness values into a buffer that grows with what
// arrives, so a page that is much taller than its input never takes more
// memory than the input gave. Gives the number of values read.
size_t ReadPage(InputStream* in, size_t bytes, HeapBytes* buf, size_t* buf_capacity) {
  size_t got = 0;
  while (got < bytes) {
    const size_t want = std::min(bytes - got, kReadBlock);
    if (got + want > *buf_capacity) {
      size_t capacity = std::max(*buf_capacity * 2, got + want);
      capacity = std::min(capacity, bytes);
      auto* grown = static_cast<uint8_t*>(std::realloc(buf->get(), capacity));
      if (grown == nullptr) {
        std::fprintf(stderr, "%s%s", "ERROR: ", "Allocate memory failed.\n");
        break;
      }
      (void)buf->release();
      buf->reset(grown);
      *buf_capacity = capacity;
    }
    const size_t n = ReadGrayPixelsPartial(in, buf->get() + got, want);
    got += n;
    if (n < want) break;
  }
  return got;
}

// Writes bytes of zeros: kept rows that never arrived.
bool WriteZeros(int fd, size_t bytes) {
  static const uint8_t zeros[64 * 1024] = {};
  while (bytes > 0) {
    const size_t n = std::min(bytes, sizeof zeros);
    if (!fileutil::WriteAll(fd, zeros, n)) return false;
    bytes -= n;
  }
  return true;
}

}  // namespace

void ReleaseTrimmedRows(TrimState* trim) {
  trim->page.reset();
  trim->fd.Reset();
  trim->first_byte = trim->read_pos = trim->kept_bytes = trim->held_bytes = 0;
}

void RemoveTrimFile(TrimState* trim) {
  ReleaseTrimmedRows(trim);
  if (!trim->path.empty()) ::unlink(trim->path.c_str());
}

void TrimPage(Job* job) {
  TrimState& trim = job->trim;
  ReleaseTrimmedRows(&trim);

  job->page = job->settings.page;
  const int h = job->page.height;
  const int w = job->page.width;
  const size_t row_bytes = w > 0 ? static_cast<size_t>(w) : 0;
  const size_t page_bytes = row_bytes * (h > 0 ? static_cast<size_t>(h) : 0);

  trim.fd.Reset(fileutil::CreateFreshFile(trim.path.c_str(), O_RDWR, 0600));
  if (!trim.fd.valid()) std::fputs("ERROR: Could not open the temporary file for  \n", stderr);

  size_t capacity = 0;
  const size_t got = page_bytes > 0 ? ReadPage(job->input.get(), page_bytes, &trim.page, &capacity) : 0;
  // A row that arrived in part is completed with white.
  const int rows_held = row_bytes > 0 ? static_cast<int>((got + row_bytes - 1) / row_bytes) : 0;
  trim.held_bytes = std::min(static_cast<size_t>(rows_held) * row_bytes, capacity);
  if (trim.held_bytes > got) std::memset(trim.page.get() + got, 0, trim.held_bytes - got);

  const labelimaging::TrimRange range =
      labelimaging::FindTrimRange(trim.page.get(), w, h, static_cast<int>(trim.held_bytes / std::max<size_t>(row_bytes, 1)));
  if (h > 0) job->page.height = static_cast<int16_t>(range.rows);
  trim.first_byte = static_cast<size_t>(range.first) * row_bytes;
  trim.kept_bytes = static_cast<size_t>(range.rows) * row_bytes;
  trim.read_pos = 0;

  trim.source = TrimSource::kMemory;
  if (trim.fd.valid()) {
    const size_t held =
        trim.held_bytes > trim.first_byte ? std::min(trim.held_bytes - trim.first_byte, trim.kept_bytes) : 0;
    if (fileutil::WriteAll(trim.fd.get(), trim.page.get() + trim.first_byte, held) &&
        WriteZeros(trim.fd.get(), trim.kept_bytes - held) && ::lseek(trim.fd.get(), 0, SEEK_SET) == 0) {
      trim.source = TrimSource::kFile;
      trim.page.reset();
      trim.held_bytes = 0;
    } else {
      // The rows stay in memory; nothing is read back from a broken file.
      std::fputs("ERROR: Could not open the temporary file for  \n", stderr);
      trim.fd.Reset();
      ::unlink(trim.path.c_str());
    }
  }
}

bool ReadTrimmedRows(Job* job, uint8_t* dest, size_t bytes) {
  TrimState& trim = job->trim;
  if (bytes == 0) return false;
  if (trim.source == TrimSource::kFile) {
    if (!trim.fd.valid()) return false;
    const ssize_t got = fileutil::ReadFull(trim.fd.get(), dest, bytes);
    return got > 0 && static_cast<size_t>(got) == bytes;
  }
  if (trim.kept_bytes - trim.read_pos < bytes) return false;
  // Kept rows beyond those that arrived are white.
  const size_t at = trim.first_byte + trim.read_pos;
  const size_t held = trim.held_bytes > at ? std::min(trim.held_bytes - at, bytes) : 0;
  if (held > 0) std::memcpy(dest, trim.page.get() + at, held);
  std::memset(dest + held, 0, bytes - held);
  trim.read_pos += bytes;
  return true;
}

}  // namespace labelfilter
