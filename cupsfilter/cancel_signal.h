// SIGTERM (CUPS cancels the job) and SIGCHLD (a helper ended) as events the
// filter's loop can wait for: the handlers only set a flag and write one
// byte to a pipe whose read end the loop polls.
#pragma once

namespace cupsfilter {

// Creates the wake-up pipe and installs the handlers (without SA_RESTART,
// so a blocking read returns EINTR on cancellation); SIGPIPE is ignored.
// Gives false with errno set on failure.
[[nodiscard]] bool InstallJobSignals();

// True once SIGTERM has arrived.
bool CancelRequested();

// The read end of the wake-up pipe (non-blocking), -1 before installation.
int WakeFd();

// Reads away the pending wake-up bytes.
void DrainWakeFd();

}  // namespace cupsfilter
