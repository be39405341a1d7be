// The control commands around each sheet.
#include "filter/commands.h"

#include <cstdio>
#include <cstring>

#include "filter/termination.h"

namespace labelfilter {
namespace {

constexpr uint8_t ESC = 0x1B;

void Put32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace

void BuildCommandPart(const PrintContext& ctx, uint8_t out[kCommandPartSize]) {
  std::memset(out, 0, kCommandPartSize);
  const MediaInfo& media = *ctx.pMedia;

  // Job information block.
  Put32(out + 0, kJobInfoSize);
  Put32(out + 4, kSpooledByteCount);
  const uint8_t version[4] = {0x02, 0x01, 0x00, 0x01};
  std::memcpy(out + 8, version, 4);
  Put32(out + 12, 1);
  const char* dll = "LW12Ss.dll";
  for (int i = 0; i < 10; ++i) out[16 + 2 * i] = static_cast<uint8_t>(dll[i]);
  out[55] = media.byTapeMm;
  out[56] = 1;
  out[57] = 0;

  // ESC i c: media kind and tape width.
  uint8_t* p = out + 58;
  p[0] = ESC, p[1] = 0x69, p[2] = 0x63, p[3] = 0x84;
  p[4] = ctx.nResolution == 1 ? media.byKind : 0x09;
  p[5] = media.byTapeMm;
  p[6] = 0x00, p[7] = 0x00;

  // ESC i M: mode.
  p = out + 66;
  p[0] = ESC, p[1] = 0x69, p[2] = 0x4D;
  p[3] = static_cast<uint8_t>((ctx.nMirror != 0 ? 0x80 : 0) | (ctx.nAutoCut != 0 ? 0x40 : 0));

  // ESC i K: advanced mode.
  p = out + 70;
  p[0] = ESC, p[1] = 0x69, p[2] = 0x4B;
  p[3] = static_cast<uint8_t>((ctx.nNoChain != 0 ? 0x08 : 0) | (ctx.nNoCut != 0 ? 0x10 : 0) |
                              (ctx.nResolution != 1 ? 0x40 : 0));

  // ESC i d: margin in dots.
  p = out + 74;
  p[0] = ESC, p[1] = 0x69, p[2] = 0x64;
  p[3] = static_cast<uint8_t>(static_cast<uint16_t>(ctx.nMarginDots) & 0xFF);
  p[4] = static_cast<uint8_t>(static_cast<uint16_t>(ctx.nMarginDots) >> 8);

  // M: compression.
  out[79] = 0x4D;
  out[80] = ctx.nCompress != 0 ? 0x02 : 0x00;
}

int SendSheetCommands(const PrintContext& ctx, SpoolState* pSpool) {
  if (OpenSpoolFile(pSpool) != 0) {
    std::fputs("ERROR: Send command failed.\n", stderr);
    return 1;
  }
  uint8_t part[kCommandPartSize];
  BuildCommandPart(ctx, part);
  // The job information block and the commands follow each other without a
  // gap, so one write carries them all; a short write is reported by the
  // piece it stopped in.
  const long written = WriteSpool(pSpool, part, kCommandPartSize);
  if (written < kJobInfoSize) {
    std::fputs("ERROR: Send command failed. during job information\n", stderr);
    return 1;
  }
  if (written != kCommandPartSize) {
    std::fputs("ERROR: Send command failed.\n", stderr);
    return 1;
  }
  CloseSpoolFile(pSpool);
  return 0;
}

int StartSheet(const PrintContext& ctx, SpoolState* pSpool, SendBuffer* pBuf) {
  CatchTerminate();
  const int rc = SendSheetCommands(ctx, pSpool);
  if (rc != 0) {
    std::fprintf(stderr, "%s%s", "ERROR: ", "Initializing printer for new job failed.\n");
    return rc;
  }
  if (OpenSpoolFile(pSpool) != 0) {
    std::fprintf(stderr, "%s%s", "ERROR: ", "Initializing the printer for new page failed.\n");
    return -1;
  }
  EmptySendBuffer(pBuf);
  return 0;
}

void WritePageEnd(SpoolState* pSpool, SendBuffer* pBuf, bool bLast) {
  if (!pSpool->file.valid()) return;
  const uint8_t end = bLast ? kPageEndLast : kPageEndNext;
  // The end byte rides on the last flush (the buffer keeps room beyond its
  // staging limit), saving a write per sheet. If that flush fails, the end
  // byte is taken back and written on its own, as it would have been after
  // a failed flush of the lines alone; a failed flush shows as missing
  // lines only.
  if (pBuf->data && pBuf->used < static_cast<int64_t>(kSendBufferSize)) {
    pBuf->data.get()[pBuf->used++] = end;
    if (FlushSendBuffer(pBuf, pSpool) != 0) {
      --pBuf->used;
      (void)WriteSpool(pSpool, &end, 1);
    }
  } else {
    (void)FlushSendBuffer(pBuf, pSpool);
    (void)WriteSpool(pSpool, &end, 1);
  }
  CloseSpoolFile(pSpool);
}

void EndSheet(SpoolState* pSpool, SendBuffer* pBuf, bool bLast) {
  WritePageEnd(pSpool, pBuf, bLast);
  IgnoreTerminate();
}

}  // namespace labelfilter
