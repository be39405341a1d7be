// Everything one run of the filter works on: arguments, settings, job
// record, spool, the page loop's position and its two work files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/file_util.h"
#include "common/option_table.h"
#include "filter/input_stream.h"
#include "filter/job_args.h"
#include "filter/print_context.h"
#include "filter/spool.h"

namespace labelfilter {

inline constexpr size_t kPathSize = 1024;

// The darkness rows of a page's first copy, kept for its later copies.
struct ReplayFile {
  int fd = -1;  // left open on the termination path
  char szPath[kPathSize] = {};
};

// Where the first copy of a trimmed page takes its rows from.
enum class TrimSource { kFile, kMemory };

struct TrimState {
  std::string path;         // per process, removed at the end of the job
  fileutil::UniqueFd fd;    // open while it holds the current page's rows
  HeapBytes page;           // the rows, when the file could not take them
  size_t nHeldBytes = 0;    // bytes of `page` that hold rows; later rows are white
  size_t nFirstByte = 0;    // where the kept rows start in `page`
  size_t nReadPos = 0;      // next byte handed to a band
  size_t nKeptBytes = 0;
  TrimSource source = TrimSource::kMemory;
  int16_t nUntrimmedHeight = 0;
};

struct Job {
  JobArgs args;
  tzstore::RcInfo rc{};
  PrintContext ctx;
  std::unique_ptr<InputStream> input;
  SendBuffer send;
  SpoolState spool;
  std::string spoolDir;        // where spool files and the trim file live
  std::string defaultTempDir;  // for the replay file when TMPDIR is not set

  int nPageIndex = 0;
  int nCopiesPerPage = 0;
  int nCopyIndex = 0;
  bool bTrimming = false;
  ReplayFile replay;
  TrimState trim;
  bool bTerminated = false;  // the job ended on the termination path
  int nSheetsNotStarted = 0;  // sheets whose spool files could not be made
};

}  // namespace labelfilter
