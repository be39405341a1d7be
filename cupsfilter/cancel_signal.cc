// Signal handlers that turn SIGTERM and SIGCHLD into loop events.
#include "cupsfilter/cancel_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace cupsfilter {
namespace {

volatile sig_atomic_t g_cancel = 0;
int g_wake[2] = {-1, -1};

void Wake() {
  const int saved = errno;
  const char byte = 0;
  // A full pipe already holds a wake-up; the result does not matter.
  [[maybe_unused]] ssize_t n = ::write(g_wake[1], &byte, 1);
  errno = saved;
}

void OnTerm(int) {
  g_cancel = 1;
  Wake();
}

void OnChild(int) { Wake(); }

}  // namespace

bool InstallJobSignals() {
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sa.sa_handler = OnTerm;
  if (::sigaction(SIGTERM, &sa, nullptr) != 0) return false;
  sa.sa_handler = OnChild;
  sa.sa_flags = SA_NOCLDSTOP;
  if (::sigaction(SIGCHLD, &sa, nullptr) != 0) return false;
  sa.sa_handler = SIG_IGN;
  sa.sa_flags = 0;
  return ::sigaction(SIGPIPE, &sa, nullptr) == 0;
}

bool CancelRequested() { return g_cancel != 0; }

int WakeFd() { return g_wake[0]; }

void DrainWakeFd() {
  char buf[64];
  while (::read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace cupsfilter
