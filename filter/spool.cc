// Spool files, the staging buffer and the delivery of the job.
#include "filter/spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/spool_names.h"

namespace labelfilter {
namespace {

constexpr size_t kDeliverChunk = 64 * 1024;

}  // namespace

bool AllocSendBuffer(SendBuffer* buf) {
  buf->data.reset(static_cast<uint8_t*>(std::malloc(kSendBufferSize)));
  buf->used = 0;
  if (!buf->data) {
    std::fprintf(stderr, "%s%s", "ERROR: ", "Insufficient memory!\n");
    return false;
  }
  return true;
}

void ReleaseSendBuffer(SendBuffer* buf) {
  buf->data.reset();
  buf->used = 0;
}

void EmptySendBuffer(SendBuffer* buf) { buf->used = 0; }

std::string SpoolFileName(pid_t pid, int n) { return spoolnames::SpoolFileName(pid, n); }

std::string SpoolFilePath(const std::string& dir, pid_t pid, int n) { return dir + "/" + SpoolFileName(pid, n); }

void ResetSpoolState(SpoolState* spool, std::string dir, pid_t pid) {
  spool->dir = std::move(dir);
  spool->pid = pid;
  spool->dir_fd.Reset();
  spool->file.Reset();
  spool->file_bytes = 0;
  spool->next = 0;
  spool->path.clear();
  spool->sizes.clear();
}

bool OpenSpoolFile(SpoolState* spool) {
  if (spool->file.valid()) return false;
  spool->path = SpoolFilePath(spool->dir, spool->pid, spool->next);
  if (!spool->dir_fd.valid()) {
    spool->dir_fd.Reset(::open(spool->dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!spool->dir_fd.valid()) return false;
  }
  const std::string name = SpoolFileName(spool->pid, spool->next);
  // A fresh name is the rule (the process id is in it), so the exclusive
  // creation is tried first; only a leftover file or link at the name costs
  // its removal and a second attempt, which never follows a link either.
  spool->file.Reset(fileutil::CreatePrivateFile(name.c_str(), O_RDWR, spool->dir_fd.get()));
  if (!spool->file.valid() && errno == EEXIST) {
    if (::unlinkat(spool->dir_fd.get(), name.c_str(), 0) == 0 || errno == ENOENT) {
      spool->file.Reset(fileutil::CreatePrivateFile(name.c_str(), O_RDWR, spool->dir_fd.get()));
    }
  }
  if (!spool->file.valid()) return false;
  spool->file_bytes = 0;
  return true;
}

long WriteSpool(SpoolState* spool, const void* data, size_t count) {
  if (!spool->file.valid()) return -1;
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(spool->file.get(), p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // an error, or a write that makes no progress
    done += static_cast<size_t>(n);
  }
  spool->file_bytes += static_cast<int64_t>(done);
  return static_cast<long>(done);
}

void CloseSpoolFile(SpoolState* spool) {
  if (!spool->file.valid()) return;
  const size_t n = static_cast<size_t>(spool->next);
  if (spool->sizes.size() <= n) spool->sizes.resize(n + 1, 0);
  spool->sizes[n] = spool->file_bytes;
  spool->file.Reset();
  spool->file_bytes = 0;
  ++spool->next;
}

bool FlushSendBuffer(SendBuffer* buf, SpoolState* spool) {
  if (buf->used == 0) return true;
  const long written = WriteSpool(spool, buf->data.get(), static_cast<size_t>(buf->used));
  if (written != buf->used) {
    // Whatever did reach the file is not staged a second time.
    if (written > 0) {
      std::memmove(buf->data.get(), buf->data.get() + written, static_cast<size_t>(buf->used - written));
      buf->used -= written;
    }
    return false;
  }
  buf->used = 0;
  return true;
}

bool AppendToSendBuffer(SendBuffer* buf, SpoolState* spool, size_t length, const uint8_t* bytes) {
  if (buf->used + static_cast<int64_t>(length) > kSendBufferLimit && !FlushSendBuffer(buf, spool)) {
    std::fprintf(stderr, "%s%s", "ERROR: ", "Sending data failed!\n");
    buf->used = 0;
    return false;
  }
  std::memcpy(buf->data.get() + buf->used, bytes, length);
  buf->used += static_cast<int64_t>(length);
  return true;
}

void FinishRasterFile(SpoolState* spool, SendBuffer* buf, uint8_t page_end) {
  if (!spool->file.valid()) return;
  // The end byte rides on the last flush (the buffer keeps room beyond its
  // staging limit), saving a write per sheet. If that flush fails, the end
  // byte is taken back and written on its own, as it would have been after
  // a failed flush of the lines alone; a failed flush shows as missing
  // lines only.
  if (buf->data && buf->used < static_cast<int64_t>(kSendBufferSize)) {
    buf->data.get()[buf->used++] = page_end;
    if (!FlushSendBuffer(buf, spool)) {
      --buf->used;
      (void)WriteSpool(spool, &page_end, 1);
    }
  } else {
    (void)FlushSendBuffer(buf, spool);
    (void)WriteSpool(spool, &page_end, 1);
  }
  CloseSpoolFile(spool);
}

namespace {

// The delivery of DeliverSpoolFiles without its message.
bool CopySpoolFiles(SpoolState* spool, int out_fd, size_t byte_count_offset) {
  std::vector<uint8_t> out(kDeliverChunk);
  size_t used = 0;
  std::vector<int> copied;  // files whose bytes are all in `out`
  // Writes the gathered bytes, then removes the files they came from: a file
  // goes only once its bytes have reached the output.
  auto write_out = [&]() -> bool {
    if (used > 0 && !fileutil::WriteAll(out_fd, out.data(), used)) return false;
    used = 0;
    for (int k : copied) ::unlinkat(spool->dir_fd.get(), SpoolFileName(spool->pid, k).c_str(), 0);
    copied.clear();
    return true;
  };
  auto size_of = [&](int k) -> int64_t {
    return k < static_cast<int>(spool->sizes.size()) ? spool->sizes[static_cast<size_t>(k)] : 0;
  };

  for (int n = 0; n < spool->next; ++n) {
    spool->path = SpoolFilePath(spool->dir, spool->pid, n);
    fileutil::UniqueFd in(
        ::openat(spool->dir_fd.get(), SpoolFileName(spool->pid, n).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid()) {
      // The files before this one still go out; this one and the rest stay.
      (void)write_out();
      return false;
    }
    const bool starts_sheet = n % 2 == 0;
    const uint32_t count = starts_sheet ? static_cast<uint32_t>(size_of(n) + size_of(n + 1)) : 0;
    int64_t offset = 0;
    for (;;) {
      if (used == out.size() && !write_out()) return false;
      const size_t room = out.size() - used;
      // A spool file is a regular file: a read gives fewer bytes than asked
      // only at its end, so no second read is spent to meet the end.
      ssize_t got;
      do {
        got = ::read(in.get(), out.data() + used, room);
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        (void)write_out();
        return false;
      }
      if (starts_sheet) {
        for (int k = 0; k < 4; ++k) {
          const int64_t at = static_cast<int64_t>(byte_count_offset) + k - offset;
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
  if (!write_out()) return false;
  spool->sizes.clear();
  spool->sizes.shrink_to_fit();
  return true;
}

}  // namespace

bool DeliverSpoolFiles(SpoolState* spool, int out_fd, size_t byte_count_offset) {
  if (CopySpoolFiles(spool, out_fd, byte_count_offset)) return true;
  std::fputs("ERROR: Send data failed.\n", stderr);
  return false;
}

}  // namespace labelfilter
