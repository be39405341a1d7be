// Tape trimming of one page.
#include "filter/trim_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "filter/ppm_reader.h"
#include "filter/trim.h"

namespace labelfilter {

void ReleaseTrimmedRows(TrimState* pTrim) {
  pTrim->page.reset();
  pTrim->fd.Reset();
  pTrim->nFirstByte = pTrim->nReadPos = pTrim->nKeptBytes = 0;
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

  // Zeroed, so rows the input never delivered are blank.
  trim.page.reset(static_cast<uint8_t*>(std::calloc(page_bytes > 0 ? page_bytes : 1, 1)));
  if (!trim.page) {
    // Without room for the page it is printed untrimmed, straight from the input.
    std::fprintf(stderr, "%s%s", "ERROR: ", "Allocate memory failed.\n");
    trim.source = TrimSource::kInput;
    SetBandGeometry(&ctx, ctx.nHeight);
    return;
  }
  trim.fd.Reset(fileutil::CreateFreshFile(trim.path.c_str(), O_RDWR, 0600));
  if (!trim.fd.valid()) std::fputs("ERROR: Could not open the temporary file for  \n", stderr);

  if (page_bytes > 0) (void)ReadGrayPixelsPartial(pJob->input.get(), trim.page.get(), page_bytes);

  const TrimRange range = FindTrimRange(trim.page.get(), w, h);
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
    if (fileutil::WriteAll(trim.fd.get(), trim.page.get() + trim.nFirstByte, trim.nKeptBytes) &&
        ::lseek(trim.fd.get(), 0, SEEK_SET) == 0) {
      trim.source = TrimSource::kFile;
      trim.page.reset();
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
  switch (trim.source) {
    case TrimSource::kInput:
      return ReadGrayPixels(pJob->input.get(), pDest, nBytes) == static_cast<long>(nBytes) && nBytes > 0;
    case TrimSource::kFile: {
      if (!trim.fd.valid()) return false;
      const ssize_t got = fileutil::ReadFull(trim.fd.get(), pDest, nBytes);
      return got > 0 && static_cast<size_t>(got) == nBytes;
    }
    case TrimSource::kMemory:
      if (!trim.page || trim.nKeptBytes - trim.nReadPos < nBytes || nBytes == 0) return false;
      std::memcpy(pDest, trim.page.get() + trim.nFirstByte + trim.nReadPos, nBytes);
      trim.nReadPos += nBytes;
      return true;
  }
  return false;
}

}  // namespace labelfilter
