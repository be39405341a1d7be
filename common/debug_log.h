// The debug log: lines appended to one shared file, always on; and the
// silent trace hook.
#pragma once

namespace tzstore {

// Sets the log file (main passes the fixed "/tmp/tzlw_lprng_debuglog.txt").
// Until a path is set, log lines are dropped.
void SetDebugLogPath(const char* path);

// Appends the formatted text to the log and gives back the number of
// characters written. The log is opened on first use, for appending and
// without following a symbolic link. A log that cannot be opened or written
// never stops the program: the line is dropped and one notice per process goes
// to standard error (standard output may carry a printer stream).
int DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Trace points call this; it writes nothing.
int DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tzstore
