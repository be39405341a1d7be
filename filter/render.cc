// Rendering one sheet in bands.
#include "filter/render.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "filter/ppm_reader.h"
#include "filter/termination.h"
#include "filter/trim_page.h"

namespace labelfilter {
namespace {

size_t NonNegative(int v) { return v > 0 ? static_cast<size_t>(v) : 0; }

// Reads exactly n bytes of the replay file; a read interrupted by a signal
// is repeated unless the job is being terminated.
bool ReadReplay(int fd, uint8_t* dst, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, dst + got, n - got);
    if (r < 0 && (errno == EINTR || errno == EAGAIN) && !TerminateRequested()) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

void DropReplayFile(ReplayFile* pReplay) {
  ::close(pReplay->fd);
  ::unlink(pReplay->szPath);
  pReplay->fd = -1;
}

}  // namespace

int AllocBandBuffers(PrintContext* pCtx) {
  const size_t band = NonNegative(pCtx->nRowStride) * kBandLines;
  const size_t bitmap = NonNegative(pCtx->nBitmapRowBytes) * NonNegative(pCtx->nBitmapRows);
  pCtx->pBandBuf.reset(static_cast<uint8_t*>(std::calloc(band > 0 ? band : 1, 1)));
  if (!pCtx->pBandBuf) return 1;
  pCtx->pBitmap.reset(static_cast<uint8_t*>(std::calloc(bitmap > 0 ? bitmap : 1, 1)));
  if (!pCtx->pBitmap) {
    pCtx->pBandBuf.reset();
    return 1;
  }
  return 0;
}

void FreeBandBuffers(PrintContext* pCtx) {
  pCtx->pBandBuf.reset();
  pCtx->pBitmap.reset();
}

void RenderBand(PrintContext* pCtx) {
  const size_t row_bytes = NonNegative(pCtx->nBitmapRowBytes);
  const int top = pCtx->nBandTop;
  int lines = pCtx->nBandLines;
  if (top + lines > pCtx->nBitmapHeight) lines = pCtx->nBitmapHeight - top;
  if (lines <= 0) return;
  uint8_t* bitmap = pCtx->pBitmap.get();
  std::memset(bitmap + static_cast<size_t>(top) * row_bytes, 0, static_cast<size_t>(lines) * row_bytes);
  const size_t stride = NonNegative(pCtx->nRowStride);
  // Error diffusion takes two rows at a time (both toned first; the tone
  // of a row does not depend on the dots of another).
  const bool diffusion = pCtx->nHalftone != HALFTONE_DITHER && pCtx->nHalftone != HALFTONE_BINARY;
  for (int i = 0; i < lines; ++i) {
    uint8_t* row = pCtx->pBandBuf.get() + static_cast<size_t>(i) * stride;
    const int y = top + i;
    ApplyTone(row, pCtx->nToneLength, pCtx->nBrightness, pCtx->nContrast, pCtx->tone);
    if (diffusion && i + 1 < lines) {
      uint8_t* row1 = row + stride;
      ApplyTone(row1, pCtx->nToneLength, pCtx->nBrightness, pCtx->nContrast, pCtx->tone);
      DiffuseRowPair(row, bitmap + static_cast<size_t>(y) * row_bytes, row1,
                     bitmap + static_cast<size_t>(y + 1) * row_bytes, y, pCtx->nRowStride, &pCtx->diffusion);
      ++i;
      continue;
    }
    HalftoneRow(row, bitmap + static_cast<size_t>(y) * row_bytes, y, pCtx->nRowStride, pCtx->nHalftone,
                &pCtx->diffusion);
  }
}

int RenderPage(Job* pJob) {
  PrintContext& ctx = pJob->ctx;
  ctx.nRowStride = ctx.nWidth;
  ctx.nBitmapWidth = ctx.nWidth;
  ctx.nBitmapHeight = ctx.nHeight;
  ctx.nBitmapRows = ctx.nHeight;
  ctx.nBitmapRowBytes = static_cast<int16_t>(ctx.nWidth > 0 ? (ctx.nWidth + 7) / 8 : 0);
  // The tone curves never run past the row.
  if (ctx.nToneLength > ctx.nRowStride) ctx.nToneLength = ctx.nRowStride > 0 ? ctx.nRowStride : 0;

  if (AllocBandBuffers(&ctx) != 0) {
    std::fputs("ERROR: Allocate memory failed.\n", stderr);
    return 1;
  }
  const bool trimming = pJob->bTrimming;
  const bool first_copy = pJob->nCopyIndex == 0;
  ctx.nBandIndex = 0;
  if (trimming && first_copy && pJob->trim.source == TrimSource::kFile && !pJob->trim.fd.valid()) {
    std::fputs("Error: Failed to  open the temporary file \n", stderr);
  }

  auto fail = [&]() {
    if (trimming && first_copy) ReleaseTrimmedRows(&pJob->trim);
    FreeBandBuffers(&ctx);
    return 1;
  };

  ctx.nBandTop = 0;
  int band_top = 0;  // wider than the record's field, so the last band ends the loop
  int rendered = 0;  // rows below this were never rendered and are blank
  const size_t stride = NonNegative(ctx.nRowStride);
  if (ctx.nHeight > 0 && stride > 0) {
    for (;;) {
      if (TerminateRequested()) return fail();
      ctx.nBandLines = ctx.nBandIndex < ctx.nBandCount - 1 ? kBandLines : ctx.nLastBandLines;
      if (ctx.nBandLines < 0) ctx.nBandLines = 0;
      if (ctx.nBandLines > kBandLines) ctx.nBandLines = kBandLines;
      const size_t n = stride * static_cast<size_t>(ctx.nBandLines);
      uint8_t* band = ctx.pBandBuf.get();

      if (!first_copy) {
        if (pJob->replay.fd < 0) return fail();
        if (n > 0 && !ReadReplay(pJob->replay.fd, band, n)) {
          if (!TerminateRequested()) std::fputs("ERROR: Reading raster data from temporary file failed!\n", stderr);
          return fail();
        }
      } else {
        const bool fetched = trimming ? ReadTrimmedRows(pJob, band, n)
                                      : (n > 0 && ReadGrayPixels(pJob->input.get(), band, n) == static_cast<long>(n));
        if (!fetched) break;  // the page goes out with the bands rendered so far
        if (pJob->replay.fd >= 0 && !fileutil::WriteAll(pJob->replay.fd, band, n)) {
          std::fputs("ERROR: Writing raster data to temporary file failed,just ONE copy will be printed!\n", stderr);
          DropReplayFile(&pJob->replay);
        }
      }
      RenderBand(&ctx);
      rendered = std::min<int>(band_top + ctx.nBandLines, ctx.nBitmapHeight);
      ++ctx.nBandIndex;
      band_top += kBandLines;
      if (band_top >= ctx.nHeight || ctx.nBandLines == 0) break;
      ctx.nBandTop = static_cast<int16_t>(band_top);
    }
  }
  if (TerminateRequested()) return fail();
  if (trimming && first_copy) ReleaseTrimmedRows(&pJob->trim);

  if (ctx.pMedia != nullptr) {
    // Rows never rendered are blank; they are sent as such without being read.
    BitmapView view{ctx.pBitmap.get(), ctx.nBitmapWidth, rendered, ctx.nBitmapRowBytes};
    SendBufferSink sink(&pJob->send, &pJob->spool);
    EncodeRasterLines(view, ctx.nLineCount, *ctx.pMedia, ctx.nCompress != 0, &sink);
  }
  FreeBandBuffers(&ctx);
  return 0;
}

}  // namespace labelfilter
