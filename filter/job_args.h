// The filter's argument record: where the pages come from, where the job
// goes and the two settings files.
#pragma once

#include <string>

#include "common/file_util.h"

namespace labelfilter {

struct JobArgs {
  int input_fd = 0;               // standard input unless a file is named
  fileutil::UniqueFd input_file;  // the named input file, if any
  int output_fd = 1;              // standard output unless "-out" names a file
  fileutil::UniqueFd output_file;
  std::string paperinf_path;
  bool have_paperinf = false;
  std::string rc_path;
  bool have_rc = false;
  std::string printer_name;  // accepted, not used
  bool serial = false;       // accepted, not used
};

}  // namespace labelfilter
