// Spool files, the staging buffer and the delivery of the job.
#include "filter/spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace labelfilter {
namespace {

constexpr size_t kDeliverChunk = 64 * 1024;
constexpr int kByteCountOffset = 4;

}  // namespace

int AllocSendBuffer(SendBuffer* pBuf) {
  pBuf->data.reset(static_cast<uint8_t*>(std::malloc(kSendBufferSize)));
  pBuf->used = 0;
  if (!pBuf->data) {
    std::fprintf(stderr, "%s%s", "ERROR: ", "Insufficient memory!\n");
    return 1;
  }
  return 0;
}

void ReleaseSendBuffer(SendBuffer* pBuf) {
  pBuf->data.reset();
  pBuf->used = 0;
}

void EmptySendBuffer(SendBuffer* pBuf) { pBuf->used = 0; }

std::string SpoolFilePath(const std::string& dir, pid_t pid, int n) {
  return dir + "/tzlw4100dxpagefile_" + std::to_string(pid) + "_" + std::to_string(n);
}

void ResetSpoolState(SpoolState* pSpool, std::string dir, pid_t pid) {
  pSpool->dir = std::move(dir);
  pSpool->pid = pid;
  pSpool->file.Reset();
  pSpool->nFileBytes = 0;
  pSpool->nNext = 0;
  pSpool->path.clear();
  pSpool->sizes.clear();
}

int OpenSpoolFile(SpoolState* pSpool) {
  if (pSpool->file.valid()) return -1;
  pSpool->path = SpoolFilePath(pSpool->dir, pSpool->pid, pSpool->nNext);
  // A fresh name is the rule (the process id is in it), so the exclusive
  // creation is tried first; only a leftover file or link at the name costs
  // the removal and a second attempt.
  pSpool->file.Reset(::open(pSpool->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!pSpool->file.valid() && errno == EEXIST) {
    pSpool->file.Reset(fileutil::CreateFreshFile(pSpool->path.c_str(), O_RDWR, 0600));
  }
  if (!pSpool->file.valid()) return -1;
  pSpool->nFileBytes = 0;
  return 0;
}

long WriteSpool(SpoolState* pSpool, const void* pData, size_t nCount) {
  if (!pSpool->file.valid()) return -1;
  const char* p = static_cast<const char*>(pData);
  size_t done = 0;
  while (done < nCount) {
    ssize_t n = ::write(pSpool->file.get(), p + done, nCount - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // an error, or a write that makes no progress
    done += static_cast<size_t>(n);
  }
  pSpool->nFileBytes += static_cast<int64_t>(done);
  return static_cast<long>(done);
}

void CloseSpoolFile(SpoolState* pSpool) {
  if (!pSpool->file.valid()) return;
  const size_t n = static_cast<size_t>(pSpool->nNext);
  if (pSpool->sizes.size() <= n) pSpool->sizes.resize(n + 1, 0);
  pSpool->sizes[n] = pSpool->nFileBytes;
  pSpool->file.Reset();
  pSpool->nFileBytes = 0;
  ++pSpool->nNext;
}

int FlushSendBuffer(SendBuffer* pBuf, SpoolState* pSpool) {
  if (pBuf->used == 0) return 0;
  const long written = WriteSpool(pSpool, pBuf->data.get(), static_cast<size_t>(pBuf->used));
  if (written != pBuf->used) {
    // Whatever did reach the file is not staged a second time.
    if (written > 0) {
      std::memmove(pBuf->data.get(), pBuf->data.get() + written, static_cast<size_t>(pBuf->used - written));
      pBuf->used -= written;
    }
    return 1;
  }
  pBuf->used = 0;
  return 0;
}

int AppendToSendBuffer(SendBuffer* pBuf, SpoolState* pSpool, size_t nLength, const uint8_t* pBytes) {
  if (pBuf->used + static_cast<int64_t>(nLength) > kSendBufferLimit) {
    const int rc = FlushSendBuffer(pBuf, pSpool);
    if (rc != 0) {
      std::fprintf(stderr, "%s%s", "ERROR: ", "Sending data failed!\n");
      pBuf->used = 0;
      return rc;
    }
  }
  std::memcpy(pBuf->data.get() + pBuf->used, pBytes, nLength);
  pBuf->used += static_cast<int64_t>(nLength);
  return 0;
}

int DeliverSpoolFiles(SpoolState* pSpool, int nOutFd) {
  std::vector<uint8_t> chunk(kDeliverChunk);
  for (int n = 0; n < pSpool->nNext; ++n) {
    pSpool->path = SpoolFilePath(pSpool->dir, pSpool->pid, n);
    fileutil::UniqueFd in(::open(pSpool->path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid()) {
      std::fputs("ERROR: Send data failed.\n", stderr);
      return -1;
    }
    uint32_t count = 0;
    if (n % 2 == 0) {
      auto size_of = [&](int k) -> int64_t {
        return k < static_cast<int>(pSpool->sizes.size()) ? pSpool->sizes[static_cast<size_t>(k)] : 0;
      };
      count = static_cast<uint32_t>(size_of(n) + size_of(n + 1));
    }
    int64_t offset = 0;
    for (;;) {
      const ssize_t got = fileutil::ReadFull(in.get(), chunk.data(), chunk.size());
      if (got < 0) {
        std::fputs("ERROR: Send data failed.\n", stderr);
        return -1;
      }
      if (got == 0) break;
      if (n % 2 == 0) {
        for (int k = 0; k < 4; ++k) {
          const int64_t at = kByteCountOffset + k - offset;
          if (at >= 0 && at < got) chunk[static_cast<size_t>(at)] = static_cast<uint8_t>(count >> (8 * k));
        }
      }
      if (!fileutil::WriteAll(nOutFd, chunk.data(), static_cast<size_t>(got))) {
        std::fputs("ERROR: Send data failed.\n", stderr);
        return -1;
      }
      offset += got;
      // A short block means the end of the file was met: no read for nothing.
      if (static_cast<size_t>(got) < chunk.size()) break;
    }
    in.Reset();
    ::unlink(pSpool->path.c_str());
  }
  pSpool->sizes.clear();
  pSpool->sizes.shrink_to_fit();
  return 0;
}

}  // namespace labelfilter
