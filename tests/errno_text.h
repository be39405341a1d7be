// The message of a failed system call in the tests' own set-up, with errno's
// text.
#pragma once

#include <string>

namespace testutil {

// "what: " and the text of the current errno.
std::string Errno(const std::string& what);

}  // namespace testutil
