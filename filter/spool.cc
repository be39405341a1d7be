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

std::string SpoolFileName(pid_t pid, int n) {
  return "tzlw4100dxpagefile_" + std::to_string(pid) + "_" + std::to_string(n);
}

std::string SpoolFilePath(const std::string& dir, pid_t pid, int n) { return dir + "/" + SpoolFileName(pid, n); }

void ResetSpoolState(SpoolState* pSpool, std::string dir, pid_t pid) {
  pSpool->dir = std::move(dir);
  pSpool->pid = pid;
  pSpool->dirFd.Reset();
  pSpool->file.Reset();
  pSpool->nFileBytes = 0;
  pSpool->nNext = 0;
  pSpool->path.clear();
  pSpool->sizes.clear();
}

int OpenSpoolFile(SpoolState* pSpool) {
  if (pSpool->file.valid()) return -1;
  pSpool->path = SpoolFilePath(pSpool->dir, pSpool->pid, pSpool->nNext);
  if (!pSpool->dirFd.valid()) {
    pSpool->dirFd.Reset(::open(pSpool->dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!pSpool->dirFd.valid()) return -1;
  }
  const std::string name = SpoolFileName(pSpool->pid, pSpool->nNext);
  // A fresh name is the rule (the process id is in it), so the exclusive
  // creation is tried first; only a leftover file or link at the name costs
  // its removal and a second attempt, which never follows a link either.
  constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  pSpool->file.Reset(::openat(pSpool->dirFd.get(), name.c_str(), kFlags, 0600));
  if (!pSpool->file.valid() && errno == EEXIST) {
    if (::unlinkat(pSpool->dirFd.get(), name.c_str(), 0) == 0 || errno == ENOENT) {
      pSpool->file.Reset(::openat(pSpool->dirFd.get(), name.c_str(), kFlags, 0600));
    }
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
  std::vector<uint8_t> out(kDeliverChunk);
  size_t used = 0;
  std::vector<int> copied;  // files whose bytes are all in `out`
  // Writes the gathered bytes, then removes the files they came from: a file
  // goes only once its bytes have reached the output.
  auto write_out = [&]() -> bool {
    if (used > 0 && !fileutil::WriteAll(nOutFd, out.data(), used)) return false;
    used = 0;
    for (int k : copied) ::unlinkat(pSpool->dirFd.get(), SpoolFileName(pSpool->pid, k).c_str(), 0);
    copied.clear();
    return true;
  };
  auto size_of = [&](int k) -> int64_t {
    return k < static_cast<int>(pSpool->sizes.size()) ? pSpool->sizes[static_cast<size_t>(k)] : 0;
  };

  for (int n = 0; n < pSpool->nNext; ++n) {
    pSpool->path = SpoolFilePath(pSpool->dir, pSpool->pid, n);
    fileutil::UniqueFd in(::openat(pSpool->dirFd.get(), SpoolFileName(pSpool->pid, n).c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid()) {
      // The files before this one still go out; this one and the rest stay.
      (void)write_out();
      std::fputs("ERROR: Send data failed.\n", stderr);
      return -1;
    }
    const uint32_t count = n % 2 == 0 ? static_cast<uint32_t>(size_of(n) + size_of(n + 1)) : 0;
    int64_t offset = 0;
    for (;;) {
      if (used == out.size() && !write_out()) {
        std::fputs("ERROR: Send data failed.\n", stderr);
        return -1;
      }
      const size_t room = out.size() - used;
      // A spool file is a regular file: a read gives fewer bytes than asked
      // only at its end, so no second read is spent to meet the end.
      ssize_t got;
      do {
        got = ::read(in.get(), out.data() + used, room);
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        (void)write_out();
        std::fputs("ERROR: Send data failed.\n", stderr);
        return -1;
      }
      if (n % 2 == 0) {
        for (int k = 0; k < 4; ++k) {
          const int64_t at = kByteCountOffset + k - offset;
          if (at >= 0 && at < got) out[used + static_cast<size_t>(at)] = static_cast<uint8_t>(count >> (8 * k));
        }
      }
      used += static_cast<size_t>(got);
      offset += got;
      if (static_cast<size_t>(got) < room) break;
    }
    in.Reset();
    copied.push_back(n);
  }
  if (!write_out()) {
    std::fputs("ERROR: Send data failed.\n", stderr);
    return -1;
  }
  pSpool->sizes.clear();
  pSpool->sizes.shrink_to_fit();
  return 0;
}

}  // namespace labelfilter
