// In-memory files and the scratch directory of the fuzz harnesses.
#include "fuzz/fuzz_input.h"

#include <dirent.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sanitizer/common_interface_defs.h>

#include <cstdio>
#include <cstdlib>

namespace fuzzkit {
namespace {

// The path sits in a function-local static, shared by ScratchDir, which fills it, and the exit
// handler. ScratchDir touches it before calling atexit, so the handler runs before the string is
// destroyed. Empty means no directory was made.
std::string& ScratchPath() {
  static std::string path;
  return path;
}

// The harnesses keep plain files directly in the directory.
void RemoveScratchDir() {
  const std::string& dir = ScratchPath();
  if (dir.empty()) return;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") ::unlink((dir + "/" + name).c_str());
    }
    ::closedir(d);
  }
  ::rmdir(dir.c_str());
}

}  // namespace

void Fail(const char* harness, const std::string& what) {
  const std::string text = std::string(harness) + ": " + what;
  std::fprintf(stderr, "%s\n", text.c_str());
  __sanitizer_report_error_summary(text.c_str());
  std::abort();
}

MemFile::MemFile(const char* name) {
  fd_ = ::memfd_create(name, MFD_CLOEXEC);
  if (fd_ < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  // The path names a descriptor of whichever process opens it, so it works only inside this one;
  // MFD_CLOEXEC closes the descriptor at exec.
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemFile::~MemFile() {
  if (fd_ >= 0) ::close(fd_);
}

void MemFile::Set(std::string_view bytes) {
  // Truncating first keeps the tail of a longer earlier input from surviving behind a shorter one.
  if (::ftruncate(fd_, 0) != 0) std::abort();
  size_t done = 0;
  while (done < bytes.size()) {
    // pwrite may take only part of the bytes, hence the loop; its explicit offset leaves the
    // descriptor's own position alone.
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
}

const std::string& ScratchDir() {
  std::string& dir = ScratchPath();
  if (dir.empty()) {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    // mkdtemp replaces the six X characters in place, so the template must be a writable string.
    std::string templ = std::string(base != nullptr ? base : "/tmp") + "/labelfuzz.XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir = templ;
    std::atexit(RemoveScratchDir);
  }
  return dir;
}

}  // namespace fuzzkit
