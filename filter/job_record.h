// Everything one run of the filter works on: arguments, settings, spool,
// the page loop's position, the sheet writer and the work files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/file_util.h"
#include "common/option_table.h"
#include "filter/input_stream.h"
#include "filter/job_args.h"
#include "filter/job_settings.h"
#include "filter/replay_file.h"
#include "filter/spool.h"
#include "imaging/label_imaging.h"

namespace labelfilter {

// Where the first copy of a trimmed page takes its rows from.
enum class TrimSource { kFile, kMemory };

struct TrimState {
  std::string path;         // per process, removed at the end of the job
  fileutil::UniqueFd fd;    // open while it holds the current page's rows
  HeapBytes page;           // the rows, when the file could not take them
  size_t held_bytes = 0;    // bytes of `page` that hold rows; later rows are white
  size_t first_byte = 0;    // where the kept rows start in `page`
  size_t read_pos = 0;      // next byte handed to a band
  size_t kept_bytes = 0;
  TrimSource source = TrimSource::kMemory;
};

struct Job {
  JobArgs args;
  tzstore::RcInfo rc{};
  JobSettings settings;
  std::unique_ptr<InputStream> input;
  SendBuffer send;
  SpoolState spool;
  std::string spool_dir;         // where spool files and the trim file live
  std::string default_temp_dir;  // for the replay file when TMPDIR is not set

  int page_index = 0;
  int copies_per_page = 0;
  int copy_index = 0;
  bool trimming = false;
  labelimaging::PageGeometry page;  // this sheet's page: the settings' page, trimmed
  std::unique_ptr<labelimaging::SheetWriter> writer;
  HeapBytes band;  // rows of darkness values on their way to the writer
  size_t band_size = 0;
  ReplayFile replay;
  TrimState trim;
  bool terminated = false;     // the job ended on the termination path
  int sheets_not_started = 0;  // sheets whose spool files could not be made
};

}  // namespace labelfilter
