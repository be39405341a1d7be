// Programs of the system the tests run, found the way a shell finds them.
#pragma once

#include <string>

namespace testutil {

// The full path of a program found on PATH (or in sbin, where CUPS's
// administration programs live), or "" when there is none; a name with a
// "/" is taken as it is.
std::string FindOnPath(const std::string& name);

}  // namespace testutil
