// Directories opened for the search by another user: the private servers
// of the tests (cupsd's filters, lpd) run as users of their own and must
// reach files in the build tree.
#pragma once

#include <string>

namespace testutil {

// Lets every user pass through `dir` and every directory above it. Inside
// `owned` (a tree the tests own) a directory gets mode 0755; above it a
// directory only gains the search bits it lacks and never loses a bit, so
// a tree under /tmp leaves /tmp as it is.
void LetOthersPass(std::string dir, const std::string& owned);

}  // namespace testutil
