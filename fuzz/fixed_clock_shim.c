/* Preloaded into a program under test: the wall clock stands still at one
 * second and its microseconds count up by one per reading, so the names a
 * program forms from the clock can be known, and taken, in advance. */
#include <stddef.h>
#include <sys/time.h>

static long g_readings;

int gettimeofday(struct timeval *tv, void *tz) {
  /* The C library declares tv non-null; a caller may still pass none. */
  struct timeval *volatile out = tv;
  (void)tz;
  if (out != NULL) {
    out->tv_sec = 0x5f000000L;
    out->tv_usec = g_readings++ % 1000000L;
  }
  return 0;
}
