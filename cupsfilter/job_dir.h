// The job's private directory (mode 0700 under TMPDIR) that holds the
// per-job rc file, paper information file and the document read from
// standard input, and serves as TMPDIR of the helpers; and the removal of
// what a stopped labelfilter leaves in the spool directory.
#pragma once

#include <sys/types.h>

#include <string>

namespace cupsfilter {

// Creates "<tmp_dir>/labelcupsfilter-XXXXXX". Gives false with errno set.
[[nodiscard]] bool MakeJobDir(const std::string& tmp_dir, std::string* path);

// Removes the directory and everything in it, without following links.
void RemoveJobDir(const std::string& path);

// Removes labelfilter's spool and trim files of process `pid` in
// `spool_dir` ("tzlw4100dxpagefile_<pid>_<n>", "tzlw4100dxpagefile_Trim_<pid>"),
// which it keeps when it is stopped in the middle of a job.
void RemoveSpoolLeftovers(const std::string& spool_dir, pid_t pid);

// Copies everything from `from_fd` into a new private file at `path`.
// Stops early (false, errno EINTR) when the job is cancelled.
[[nodiscard]] bool CopyToPrivateFile(int from_fd, const std::string& path);

}  // namespace cupsfilter
