// Plain PBM sheets read back.
#include "tests/pbm_reader.h"

#include <sstream>

#include "tests/testutil.h"

namespace testutil {

// Turns a plain PBM file into a Picture, its pixels gathered in file order; extraction skips
// whitespace, so line breaks between them do not matter.
Picture ReadPbm(const std::string& path) {
  std::istringstream in(ReadFile(path));
  std::string line;
  Picture picture;
  std::getline(in, line);  // P1
  while (std::getline(in, line) && line.starts_with("#")) {
  }
  std::istringstream dims(line);
  dims >> picture.width >> picture.height;
  char c;
  while (in >> c) picture.dark.push_back(c == '1');
  return picture;
}

}  // namespace testutil
