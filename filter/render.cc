// Rendering one sheet in bands.
#include "filter/render.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "filter/ppm_reader.h"
#include "filter/termination.h"
#include "filter/trim_page.h"

namespace labelfilter {
namespace {

// The band buffer, cleared, kept for the job's later sheets. False when
// memory ran out.
bool ReserveBand(Job* job, size_t size) {
  if (size == 0) size = 1;
  if (job->band && job->band_size >= size) return true;
  job->band.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
  job->band_size = job->band ? size : 0;
  return job->band != nullptr;
}

// The next band's rows of a first copy. False when the page ends early.
bool FetchRows(Job* job, uint8_t* band, size_t bytes) {
  if (job->trimming) return ReadTrimmedRows(job, band, bytes);
  return bytes > 0 && ReadGrayPixels(job->input.get(), band, bytes) == static_cast<long>(bytes);
}

}  // namespace

bool RenderPage(Job* job) {
  const labelimaging::PageGeometry& page = job->page;
  labelimaging::SheetWriter& writer = *job->writer;
  const size_t stride = page.width > 0 ? static_cast<size_t>(page.width) : 0;
  if (!ReserveBand(job, stride * kBandLines) || !writer.StartSheet(page)) {
    std::fputs("ERROR: Allocate memory failed.\n", stderr);
    return false;
  }
  const bool trimming = job->trimming;
  const bool first_copy = job->copy_index == 0;
  if (trimming && first_copy && job->trim.source == TrimSource::kFile && !job->trim.fd.valid()) {
    // The message's blanks are its own (kept for compatibility).
    std::fputs("Error: Failed to  open the temporary file \n", stderr);
  }

  auto fail = [&]() {
    if (trimming && first_copy) ReleaseTrimmedRows(&job->trim);
    return false;
  };

  if (page.height > 0 && stride > 0) {
    for (int top = 0; top < page.height; top += kBandLines) {
      if (TerminateRequested()) return fail();
      const int lines = std::min(kBandLines, page.height - top);
      const size_t bytes = stride * static_cast<size_t>(lines);
      uint8_t* band = job->band.get();
      if (!first_copy) {
        if (!job->replay.Replay(band, bytes, TerminateRequested)) return fail();
      } else {
        if (!FetchRows(job, band, bytes)) break;  // the page goes out with the bands rendered so far
        job->replay.Record(band, bytes);
      }
      writer.AddRows(band, stride, lines);
    }
  }
  if (TerminateRequested()) return fail();
  if (trimming && first_copy) ReleaseTrimmedRows(&job->trim);

  SendBufferSink sink(&job->send, &job->spool);
  (void)writer.WriteRasterLines(&sink);
  return true;
}

}  // namespace labelfilter
