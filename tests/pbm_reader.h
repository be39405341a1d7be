// Sheets as labelpreview writes them with --pbm (plain PBM, lines of 128
// dots), read back for the tests that look at what printed.
#pragma once

#include <string>

#include "tests/picture.h"

namespace testutil {

// The plain PBM file at `path`; comment lines after the magic are skipped.
Picture ReadPbm(const std::string& path);

}  // namespace testutil
