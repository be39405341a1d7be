// Tape trimming of one page.
#include "filter/trim_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "filter/ppm_reader.h"
#include "filter/trim.h"

namespace labelfilter {
namespace {

constexpr size_t kReadBlock = 1 << 20;

// Reads up to nBytes darkness values into a buffer that grows with what
// arrives, so a page that is much taller than its input never takes more
// memory than the input gave. Gives the number of values read.
size_t ReadPage(InputStream* pIn, size_t nBytes, HeapBytes* pBuf, size_t* pCapacity) {
  size_t got = 0;
  while (got < nBytes) {
    const size_t want = std::min(nBytes - got, kReadBlock);
    if (got + want > *pCapacity) {
      size_t capacity = std::max(*pCapacity * 2, got + want);
      capacity = std::min(capacity, nBytes);
      auto* grown = static_cast<uint8_t*>(std::realloc(pBuf->get(), capacity));
      if (grown == nullptr) {
        std::fprintf(stderr, "%s%s", "ERROR: ", "Allocate memory failed.\n");
        break;
      }
      (void)pBuf->release();
      pBuf->reset(grown);
      *pCapacity = capacity;
    }
    const size_t n = ReadGrayPixelsPartial(pIn, pBuf->get() + got, want);
    got += n;
    if (n < want) break;
  }
  return got;
}

// Writes nBytes of zeros: kept rows that never arrived.
bool WriteZeros(int fd, size_t nBytes) {
  static const uint8_t zeros[64 * 1024] = {};
  while (nBytes > 0) {
    const size_t n = std::min(nBytes, sizeof zeros);
    if (!fileutil::WriteAll(fd, zeros, n)) return false;
    nBytes -= n;
  }
  return true;
}

}  // namespace

void ReleaseTrimmedRows(TrimState* pTrim) {
  pTrim->page.reset();
  pTrim->fd.Reset();
  pTrim->nFirstByte = pTrim->nReadPos = pTrim->nKeptBytes = pTrim->nHeldBytes = 0;
}

void RemoveTrimFile(TrimState* pTrim) {
  ReleaseTrimmedRows(pTrim);
  if (!pTrim->path.empty()) ::unlink(pTrim->path.c_str());
}

void TrimPage(Job* pJob, int nSheetNumber) {
  PrintContext& ctx = pJob->ctx;
  TrimState& trim = pJob->trim;
  ReleaseTrimmedRows(&trim);

  if (nSheetNumber == 1) trim.nUntrimmedHeight = ctx.nHeight;
  ctx.nHeight = trim.nUntrimmedHeight;
  ctx.nLineCount = trim.nUntrimmedHeight;
  const int h = ctx.nHeight;
  const int w = ctx.nWidth;
  const size_t row_bytes = w > 0 ? static_cast<size_t>(w) : 0;
  const size_t page_bytes = row_bytes * (h > 0 ? static_cast<size_t>(h) : 0);

  trim.fd.Reset(fileutil::CreateFreshFile(trim.path.c_str(), O_RDWR, 0600));
  if (!trim.fd.valid()) std::fputs("ERROR: Could not open the temporary file for  \n", stderr);

  size_t capacity = 0;
  const size_t got = page_bytes > 0 ? ReadPage(pJob->input.get(), page_bytes, &trim.page, &capacity) : 0;
  // A row that arrived in part is completed with white.
  const int rows_held = row_bytes > 0 ? static_cast<int>((got + row_bytes - 1) / row_bytes) : 0;
  trim.nHeldBytes = std::min(static_cast<size_t>(rows_held) * row_bytes, capacity);
  if (trim.nHeldBytes > got) std::memset(trim.page.get() + got, 0, trim.nHeldBytes - got);

  const TrimRange range = FindTrimRange(trim.page.get(), w, h, static_cast<int>(trim.nHeldBytes / std::max<size_t>(row_bytes, 1)));
  if (h > 0) {
    const int removed = h - range.nRows;
    ctx.nHeight = static_cast<int16_t>(h - removed);
    ctx.nLineCount = static_cast<int16_t>(ctx.nLineCount - removed);
  }
  trim.nFirstByte = static_cast<size_t>(range.nFirst) * row_bytes;
  trim.nKeptBytes = static_cast<size_t>(range.nRows) * row_bytes;
  trim.nReadPos = 0;

  trim.source = TrimSource::kMemory;
  if (trim.fd.valid()) {
    const size_t held = trim.nHeldBytes > trim.nFirstByte ? std::min(trim.nHeldBytes - trim.nFirstByte, trim.nKeptBytes) : 0;
    if (fileutil::WriteAll(trim.fd.get(), trim.page.get() + trim.nFirstByte, held) &&
        WriteZeros(trim.fd.get(), trim.nKeptBytes - held) && ::lseek(trim.fd.get(), 0, SEEK_SET) == 0) {
      trim.source = TrimSource::kFile;
      trim.page.reset();
      trim.nHeldBytes = 0;
    } else {
      // The rows stay in memory; nothing is read back from a broken file.
      std::fputs("ERROR: Could not open the temporary file for  \n", stderr);
      trim.fd.Reset();
      ::unlink(trim.path.c_str());
    }
  }
  SetBandGeometry(&ctx, ctx.nHeight);
}

bool ReadTrimmedRows(Job* pJob, uint8_t* pDest, size_t nBytes) {
  TrimState& trim = pJob->trim;
  if (nBytes == 0) return false;
  if (trim.source == TrimSource::kFile) {
    if (!trim.fd.valid()) return false;
    const ssize_t got = fileutil::ReadFull(trim.fd.get(), pDest, nBytes);
    return got > 0 && static_cast<size_t>(got) == nBytes;
  }
  if (trim.nKeptBytes - trim.nReadPos < nBytes) return false;
  // Kept rows beyond those that arrived are white.
  const size_t at = trim.nFirstByte + trim.nReadPos;
  const size_t held = trim.nHeldBytes > at ? std::min(trim.nHeldBytes - at, nBytes) : 0;
  if (held > 0) std::memcpy(pDest, trim.page.get() + at, held);
  std::memset(pDest + held, 0, nBytes - held);
  trim.nReadPos += nBytes;
  return true;
}

}  // namespace labelfilter
