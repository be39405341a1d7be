// A page or a printed sheet as the tests compare them.
#pragma once

#include <vector>

namespace testutil {

// One page or sheet as dark (true) or light pixels, row by row; a sheet's
// rows are its lines, its columns the head's dots.
struct Picture {
  int width = 0, height = 0;
  std::vector<bool> dark;
};

}  // namespace testutil
