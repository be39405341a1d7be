// Waiting between two looks at something a test started, such as a server
// coming up or a job ending.
#pragma once

namespace testutil {

// Sleeps `ms` milliseconds in full, resuming after a signal.
void SleepMs(long ms);

}  // namespace testutil
