// Rendering one sheet in bands.
#include "filter/render.h"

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

// The page's rows, a band at a time: a first copy's from the input (or the
// trimmed rows), recorded for the later copies, which are read back from the
// replay file. A band the input cannot fill ends the page with the bands
// before it; a termination request or a failed replay ends the sheet.
class PageRows final : public labelimaging::RowSource {
 public:
  explicit PageRows(Job* job) : job_(job), first_copy_(job->copy_index == 0) {}

  bool ReadRows(uint8_t* band, size_t bytes) override {
    if (TerminateRequested()) return false;
    if (!first_copy_) {
      failed_ = !job_->replay.Replay(band, bytes, TerminateRequested);
      return !failed_;
    }
    if (!Fetch(band, bytes)) return false;
    job_->replay.Record(band, bytes);
    return true;
  }

  bool failed() const { return failed_; }

 private:
  bool Fetch(uint8_t* band, size_t bytes) {
    if (job_->trimming) return ReadTrimmedRows(job_, band, bytes);
    return bytes > 0 && ReadGrayPixels(job_->input.get(), band, bytes) == static_cast<long>(bytes);
  }

  Job* job_;
  bool first_copy_;
  bool failed_ = false;
};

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

  PageRows rows(job);
  writer.AddRowsFrom(&rows, job->band.get(), kBandLines);
  if (rows.failed() || TerminateRequested()) return fail();
  if (trimming && first_copy) ReleaseTrimmedRows(&job->trim);

  SendBufferSink sink(&job->send, &job->spool);
  (void)writer.WriteRasterLines(&sink);
  return true;
}

}  // namespace labelfilter
