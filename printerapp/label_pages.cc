// Pages trimmed and handed to the print job.
#include "printerapp/label_pages.h"

#include <algorithm>

#include "imaging/trim.h"

namespace printerapp {

LabelPages::LabelPages(const JobOptions& options, labelimaging::ByteSink* device, std::function<bool()> canceled,
                       std::string temp_dir)
    : options_(options), device_(device), canceled_(std::move(canceled)), temp_dir_(std::move(temp_dir)) {}

PagesResult LabelPages::StartPage(const labelimaging::Tape* tape, int lines) {
  // The job is made here and not in the constructor because its sheet settings need the tape,
  // which is known only now. Later pages reuse the job, and their tape sets just the row width.
  if (!job_) {
    options_.sheet.tape = tape;
    job_ = std::make_unique<labelimaging::PrintJob>(options_, device_, temp_dir_, canceled_);
  }
  width_ = tape->printable_dots;
  // A negative count becomes an empty page before it is turned into a size.
  lines_ = std::max(lines, 0);
  const size_t bytes = static_cast<size_t>(width_) * static_cast<size_t>(lines_);
  // The caller has bounded the page by the longest label the models take.
  page_.assign(bytes, 0);
  return PagesResult::kOk;
}

PagesResult LabelPages::EndPage() {
  if (!job_) return PagesResult::kOk;  // no page was started
  const uint8_t* rows = page_.data();
  int lines = lines_;
  if (options_.trim_tape) {
    // With 400 rows and content in rows 50 to 299, first is 50 and rows is 250.
    const labelimaging::TrimRange range = labelimaging::FindTrimRange(page_.data(), width_, lines_, lines_);
    if (lines_ > 0) lines = range.rows;
    rows += static_cast<size_t>(range.first) * static_cast<size_t>(width_);
  }
  return job_->AddPage(rows, lines);
}

PagesResult LabelPages::EndJob() {
  if (job_) return job_->EndJob();
  // Without a started page there is no job to ask, so the cancel is checked here.
  return canceled_() ? PagesResult::kCanceled : PagesResult::kOk;
}

PagesResult LabelPages::EndEarly() { return job_ ? job_->EndEarly() : PagesResult::kOk; }

}  // namespace printerapp
