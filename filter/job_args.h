// The filter's argument record: where the pages come from, where the job
// goes, the two settings files, and the copy settings of the job.
#pragma once

#include <cstdint>
#include <string>

#include "common/file_util.h"

namespace labelfilter {

struct JobArgs {
  int nInputFd = 0;              // standard input unless a file is named
  fileutil::UniqueFd inputFile;  // the named input file, if any
  int nOutputFd = 1;             // standard output unless "-out" names a file
  fileutil::UniqueFd outputFile;
  std::string paperinfPath;
  bool bHavePaperinf = false;
  std::string rcPath;
  bool bHaveRc = false;
  std::string printerName;  // accepted, not used
  int32_t nCopies = 0;
  int32_t nCollate = 0;
  int32_t nSerial = 0;  // accepted, not used
};

}  // namespace labelfilter
