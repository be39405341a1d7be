// Text split into its lines, for the tests that read a program's output or a
// generated file line by line.
#pragma once

#include <string>
#include <vector>

namespace testutil {

// The lines of `text` without their "\n"; a last line without one counts,
// an empty text has none.
std::vector<std::string> Lines(const std::string& text);

}  // namespace testutil
