// The message of a failed system call.
#include "tests/errno_text.h"

#include <cerrno>
#include <cstring>

namespace testutil {

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace testutil
