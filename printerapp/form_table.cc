// The "Print a label" form's batch table, uploaded or pasted, read within
// the table's bound.
#include "printerapp/form_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "printerapp/design_document.h"
#include "printerapp/label_form_values.h"

namespace printerapp {
namespace {

// Whether `path` is a file PAPPL saved an upload of this request to
// (cupsTempFd's "TMPDIR/PPPPPTTTTTTTT": this process's id and 8 hex
// digits), not a path a client typed into a text field of that name.
bool IsUploadPath(const std::string& path) {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string dir = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") + "/";
  char pid[16];
  std::snprintf(pid, sizeof pid, "%05x", static_cast<unsigned>(getpid()));
  if (!path.starts_with(dir + pid) || path.size() != dir.size() + 13) return false;
  return path.find_first_not_of("0123456789abcdef", dir.size()) == std::string::npos;
}

// Reads an uploaded table, at most one byte more than a table may have,
// and removes the file. False with `message`.
bool ReadUpload(const std::string& path, std::string* table, std::string* message) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *message = std::string("The uploaded table cannot be read: ") + std::strerror(fd < 0 ? errno : EINVAL);
    if (fd >= 0) close(fd);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  while (table->size() <= kMaxTableBytes) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *message = std::string("The uploaded table cannot be read: ") + std::strerror(errno);
      ok = false;
    }
    if (got <= 0) break;
    table->append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  // PAPPL would remove it when the client goes; the table is not kept
  // that long.
  if (unlink(path.c_str()) != 0 && ok) {
    *message = std::string("The uploaded table cannot be removed: ") + std::strerror(errno);
    ok = false;
  }
  return ok;
}

}  // namespace

bool TableOf(int num_form, cups_option_t* form, bool multipart, std::string* table, std::string* message) {
  table->clear();
  const char* upload = multipart ? cupsGetOption("tablefile", num_form, form) : nullptr;
  if (upload != nullptr && IsUploadPath(upload)) {
    if (!ReadUpload(upload, table, message)) return false;
  }
  const char* pasted = cupsGetOption("table", num_form, form);
  // PAPPL cuts a urlencoded field (never a multipart one, the page's).
  if (!multipart && pasted != nullptr && std::strlen(pasted) >= kCutFieldBytes) {
    *message = "A table of more than " + std::to_string(kMaxFieldBytes) + " characters is sent as the page sends it.";
    return false;
  }
  if (table->empty() && pasted != nullptr) *table = pasted;
  if (table->find_first_not_of(" \t\r\n") == std::string::npos) table->clear();
  if (table->size() > kMaxTableBytes) {
    *message = "The table is larger than " + std::to_string(kMaxTableBytes / 1024) + " KiB.";
    return false;
  }
  return true;
}

}  // namespace printerapp
