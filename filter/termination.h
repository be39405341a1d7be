// SIGTERM during a sheet: the handler only raises a flag; the job loop sees
// it and runs the closing steps in normal code.
#pragma once

#include <csignal>

namespace labelfilter {

// Set by the handler; read by the job loop and the input reader.
const volatile std::sig_atomic_t* TerminateFlag();
bool TerminateRequested();

// From the start of a sheet on, SIGTERM raises the flag. Blocking reads are
// interrupted rather than restarted, so a job waiting for input ends too.
void CatchTerminate();
// From the end of a sheet on, SIGTERM is ignored.
void IgnoreTerminate();

// For tests: clears the flag.
void ClearTerminateFlag();

}  // namespace labelfilter
