// A job's pages as the printer application gets them, a row at a time, on
// their way to the imaging core's print job: each page is trimmed
// (trim-tape) before the job takes it with its copies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/label_imaging.h"
#include "imaging/label_job.h"
#include "printerapp/job_options.h"

namespace printerapp {

using PagesResult = labelimaging::JobResult;

// A short text for a result other than kOk, for the job's log line.
inline const char* PagesResultText(PagesResult result) { return labelimaging::JobResultText(result); }

class LabelPages {
 public:
  // `canceled` is asked between sheets. `temp_dir` takes the document
  // when collated copies need it again.
  LabelPages(const JobOptions& options, labelimaging::ByteSink* device, std::function<bool()> canceled,
             std::string temp_dir);

  // A page of `lines` rows, each tape.printable_dots values across. The
  // job's first page names its tape.
  [[nodiscard]] PagesResult StartPage(const labelimaging::Tape* tape, int lines);
  // Row y of the page as darkness values (0 white .. 255 black).
  uint8_t* Row(int y) { return page_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  int width() const { return width_; }
  int lines() const { return lines_; }
  // The page's sheets: one, or one per copy when copies are uncollated.
  [[nodiscard]] PagesResult EndPage();
  // The collated copies' repeats, then the last sheet with its job end.
  [[nodiscard]] PagesResult EndJob();
  // A job that stops before its end (cancelled, or failed for any reason
  // but the device): the held sheet goes out as the job's last.
  [[nodiscard]] PagesResult EndEarly();

  int sheets_sent() const { return job_ ? job_->sheets_sent() : 0; }

 private:
  JobOptions options_;
  labelimaging::ByteSink* device_;
  std::function<bool()> canceled_;
  std::string temp_dir_;
  std::unique_ptr<labelimaging::PrintJob> job_;
  std::vector<uint8_t> page_;
  int width_ = 0;
  int lines_ = 0;
};

}  // namespace printerapp
