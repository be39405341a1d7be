// The machine's processes by their command lines, for the tests that check
// a program and its helpers have ended.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testutil {

// Processes whose command line (arguments joined by blanks) contains
// `needle`, except those whose command line starts with `except_start`
// when that is not empty.
std::vector<pid_t> ProcessesWith(const std::string& needle, const std::string& except_start = "");

}  // namespace testutil
