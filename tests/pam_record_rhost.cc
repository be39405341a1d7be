// A PAM module for the tests only: each login it sees appends the remote
// host the application gave PAM (PAM_RHOST, "-" when none) as a line to the
// file named by its "file=PATH" argument, and leaves the verdict to the
// modules after it (PAM_IGNORE). Stacked first as "auth requisite" in a
// test's private PAM service (tests/private_logins.h), it shows what a real
// module such as pam_access would be told about where a login came from; a
// record it cannot write fails the login.
#include <fcntl.h>
#include <security/pam_modules.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char kFileArgument[] = "file=";

const char* FileOf(int argc, const char** argv) {
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], kFileArgument, sizeof kFileArgument - 1) == 0) return argv[i] + sizeof kFileArgument - 1;
  }
  return nullptr;
}

// One write of the whole line, so that logins at once never mix their lines.
bool AppendLine(const char* path, const char* text) {
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  char line[1024];
  const size_t length = std::strlen(text) < sizeof line - 1 ? std::strlen(text) : sizeof line - 2;
  std::memcpy(line, text, length);
  line[length] = '\n';
  ssize_t written;
  do {
    written = ::write(fd, line, length + 1);
  } while (written < 0 && errno == EINTR);
  const bool closed = ::close(fd) == 0;
  return written == static_cast<ssize_t>(length + 1) && closed;
}

}  // namespace

extern "C" {

int pam_sm_authenticate(pam_handle_t* pamh, int /*flags*/, int argc, const char** argv) {
  const char* path = FileOf(argc, argv);
  if (path == nullptr) return PAM_SERVICE_ERR;
  const void* item = nullptr;
  if (pam_get_item(pamh, PAM_RHOST, &item) != PAM_SUCCESS) return PAM_SERVICE_ERR;
  const char* rhost = item != nullptr ? static_cast<const char*>(item) : "-";
  return AppendLine(path, rhost) ? PAM_IGNORE : PAM_SERVICE_ERR;
}

int pam_sm_setcred(pam_handle_t* /*pamh*/, int /*flags*/, int /*argc*/, const char** /*argv*/) { return PAM_IGNORE; }

}  // extern "C"
