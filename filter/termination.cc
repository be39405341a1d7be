// SIGTERM handling of the filter.
#include "filter/termination.h"

#include <signal.h>

namespace labelfilter {
namespace {

// Turns SIGTERM into a flag that normal code polls: the handler only stores to a sig_atomic_t,
// which is allowed in a signal handler, and callers switch between catching and ignoring the
// signal.
volatile std::sig_atomic_t g_terminate = 0;

extern "C" void OnTerminateSignal(int) { g_terminate = 1; }

}  // namespace

const volatile std::sig_atomic_t* TerminateFlag() { return &g_terminate; }
bool TerminateRequested() { return g_terminate != 0; }

void CatchTerminate() {
  struct sigaction sa = {};
  sa.sa_handler = OnTerminateSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read returns
  ::sigaction(SIGTERM, &sa, nullptr);
}

// Leaves the flag alone, so a SIGTERM caught earlier still shows.
void IgnoreTerminate() {
  struct sigaction sa = {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
}

void ClearTerminateFlag() { g_terminate = 0; }

}  // namespace labelfilter
