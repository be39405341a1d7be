// Names of the print filter's files in the spool directory, for the filter
// and for whoever cleans up after a filter that was killed.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace spoolnames {

// Every file of the filter's begins so, whatever the model (kept for
// compatibility: the name was never the model's).
inline constexpr std::string_view kPrefix = "tzlw4100dxpagefile_";

// "tzlw4100dxpagefile_<pid>_": the spool files of one filter process.
inline std::string SpoolFilePrefix(pid_t pid) { return std::string(kPrefix) + std::to_string(pid) + "_"; }

// "tzlw4100dxpagefile_<pid>_<n>": spool file n of one filter process.
inline std::string SpoolFileName(pid_t pid, int n) { return SpoolFilePrefix(pid) + std::to_string(n); }

// "tzlw4100dxpagefile_Trim_<pid>": the trim file of one filter process.
inline std::string TrimFileName(pid_t pid) { return std::string(kPrefix) + "Trim_" + std::to_string(pid); }

}  // namespace spoolnames
