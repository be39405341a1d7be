// Waiting between two looks.
#include "tests/sleep_ms.h"

#include <time.h>

#include <cerrno>

namespace testutil {

void SleepMs(long ms) {
  struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace testutil
