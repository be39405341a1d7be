// Directories opened for the search by another user.
#include "tests/dir_search.h"

#include <sys/stat.h>

#include "tests/testutil.h"

namespace testutil {

// Climbs from `dir` through its parents and stops before "/".
void LetOthersPass(std::string dir, const std::string& owned) {
  for (; dir.size() > 1; dir = ParentDir(dir)) {
    // The added slash keeps /a/bc from counting as inside /a/b.
    if (dir == owned || dir.starts_with(owned + "/")) {
      ::chmod(dir.c_str(), 0755);
      continue;
    }
    struct stat st;
    // Mode 0700 becomes 0711.
    if (::stat(dir.c_str(), &st) == 0 && (st.st_mode & 0011) != 0011) {
      ::chmod(dir.c_str(), (st.st_mode & 07777) | 0011);
    }
  }
}

}  // namespace testutil
