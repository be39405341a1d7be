// The PrintJob of label_job.h: copies, collation and the document kept for
// collated copies.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "imaging/label_job.h"

namespace labelimaging {
namespace {

// What is kept of a page for collated copies: its rows, after this header.
struct KeptPageHeader {
  // The row count is enough to find the next page, because every row is the tape's printable_dots
  // bytes wide.
  int32_t lines;
};

bool WriteAll(int fd, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The end of the file before `size` bytes counts as failure: a page shorter than its header says
// is never printed.
bool ReadAll(int fd, void* data, size_t size) {
  uint8_t* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

PrintJob::PrintJob(const JobSettings& settings, ByteSink* printer, std::string temp_dir,
                   std::function<bool()> canceled)
    : settings_(settings), temp_dir_(std::move(temp_dir)), canceled_(std::move(canceled)), writer_(settings, printer) {}

// The kept document has no name, so closing its descriptor also frees its space.
PrintJob::~PrintJob() {
  if (document_fd_ >= 0) (void)::close(document_fd_);
}

// Cancel and limit are checked before the writer is touched, so a refusal leaves the last finished
// sheet held, ready to be sent as the job's last. Copies count towards the limit since each passes
// through here: with max_labels 2, the third sheet is refused.
JobResult PrintJob::PrintSheet(const uint8_t* rows, int lines) {
  if (Canceled()) return JobResult::kCanceled;
  if (settings_.max_labels > 0 && writer_.sheets_made() >= settings_.max_labels) return JobResult::kTooManyLabels;
  const JobResult started = writer_.StartSheet(lines);
  if (started != JobResult::kOk) return started;
  writer_.AddRows(rows, settings_.sheet.tape->printable_dots, lines);
  writer_.FinishSheet();
  return JobResult::kOk;
}

JobResult PrintJob::KeepPage(const uint8_t* rows, int lines) {
  if (document_fd_ < 0) {
    // Never a name in a shared directory: the file has none at all.
    document_fd_ = ::open(temp_dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (document_fd_ < 0) return JobResult::kTempFileFailed;
  }
  const KeptPageHeader header{lines};
  const size_t bytes = static_cast<size_t>(settings_.sheet.tape->printable_dots) * static_cast<size_t>(lines);
  if (!WriteAll(document_fd_, &header, sizeof header) || !WriteAll(document_fd_, rows, bytes)) {
    return JobResult::kTempFileFailed;
  }
  // Counted only once header and rows are both written, so a replay reads whole pages only.
  ++pages_kept_;
  return JobResult::kOk;
}

JobResult PrintJob::AddPage(const uint8_t* rows, int lines) {
  if (lines < 0) lines = 0;
  const bool collated_copies = settings_.collate && settings_.copies > 1;
  if (collated_copies) {
    // The page is kept before it is printed: if the file fails on the first page, no sheet has
    // been made.
    const JobResult kept = KeepPage(rows, lines);
    if (kept != JobResult::kOk) return kept;
    return PrintSheet(rows, lines);
  }
  // Uncollated copies follow each other page by page: 3 copies of two pages give 0 0 0 1 1 1, and
  // 0 copies give no sheet. A collated job gets here only with one copy or fewer and prints each
  // page once.
  const int sheets = settings_.collate ? 1 : settings_.copies;
  for (int copy = 0; copy < sheets; ++copy) {
    const JobResult printed = PrintSheet(rows, lines);
    if (printed != JobResult::kOk) return printed;
  }
  return JobResult::kOk;
}

JobResult PrintJob::ReplayDocument() {
  // Writing left the file position at the end, and so does each replay, so every copy has to start
  // by going back.
  if (::lseek(document_fd_, 0, SEEK_SET) != 0) return JobResult::kTempFileFailed;
  const size_t width = settings_.sheet.tape->printable_dots;
  for (int page = 0; page < pages_kept_; ++page) {
    KeptPageHeader header{};
    if (!ReadAll(document_fd_, &header, sizeof header) || header.lines < 0) return JobResult::kTempFileFailed;
    page_.resize(width * static_cast<size_t>(header.lines));
    if (!ReadAll(document_fd_, page_.data(), page_.size())) return JobResult::kTempFileFailed;
    const JobResult printed = PrintSheet(page_.data(), header.lines);
    if (printed != JobResult::kOk) return printed;
  }
  return JobResult::kOk;
}

JobResult PrintJob::EndJob() {
  if (settings_.collate && settings_.copies > 1 && pages_kept_ > 0) {
    // Starts at 1 because the first copy was printed while the pages were added; 3 copies mean two
    // replays.
    for (int copy = 1; copy < settings_.copies; ++copy) {
      const JobResult replayed = ReplayDocument();
      // A printer that cannot be written to cannot take a job end either, so none is tried.
      if (replayed == JobResult::kDeviceFailed) return replayed;
      if (replayed != JobResult::kOk) {
        // What was printed ends as a job: whole sheets and a job end.
        const JobResult ended = EndEarly();
        return ended != JobResult::kOk ? ended : replayed;
      }
    }
  }
  const JobResult ended = writer_.EndJob();
  if (ended != JobResult::kOk) return ended;
  // The cancel is looked at after the job end went out: the printer gets a finished job even when
  // the caller is told kCanceled.
  return Canceled() ? JobResult::kCanceled : JobResult::kOk;
}

}  // namespace labelimaging
