// A job's pages as sheets, the way labelfilter makes them: each page's rows
// of darkness values are trimmed (trim-tape), toned and halftoned by one
// sheet writer for the whole job (its halftoning state runs on from sheet
// to sheet), uncollated copies repeat each page, collated copies repeat the
// whole document, which is kept in a temporary file meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/file_util.h"
#include "imaging/label_imaging.h"
#include "printerapp/job_options.h"
#include "printerapp/sheet_stream.h"

namespace printerapp {

enum class PagesResult { kOk, kCanceled, kDeviceFailed, kNoMemory, kTempFileFailed };

// A short text for a result other than kOk, for the job's log line.
const char* PagesResultText(PagesResult result);

class LabelPages {
 public:
  // `canceled` is asked between sheets. `temp_dir` takes the document
  // when collated copies need it again.
  LabelPages(const JobOptions& options, labelimaging::ByteSink* device, std::function<bool()> canceled,
             std::string temp_dir);

  // A page of `lines` rows, each tape.printable_dots values across.
  [[nodiscard]] PagesResult StartPage(const labelimaging::Tape* tape, int lines);
  // Row y of the page as darkness values (0 white .. 255 black).
  uint8_t* Row(int y) { return page_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  int width() const { return width_; }
  int lines() const { return lines_; }
  // The page's sheets: one, or one per copy when copies are uncollated.
  [[nodiscard]] PagesResult EndPage();
  // The collated copies' repeats, then the last sheet with its job end.
  [[nodiscard]] PagesResult EndJob();

  int sheets_sent() const { return stream_.sheets_sent(); }

 private:
  [[nodiscard]] PagesResult PrintSheet(const labelimaging::Tape* tape, const uint8_t* rows, int lines);
  [[nodiscard]] PagesResult KeepPage(const labelimaging::Tape* tape, const uint8_t* rows, int lines);
  [[nodiscard]] PagesResult ReplayDocument();

  JobOptions options_;
  std::function<bool()> canceled_;
  std::string temp_dir_;
  SheetStream stream_;
  std::unique_ptr<labelimaging::SheetWriter> writer_;
  const labelimaging::Tape* tape_ = nullptr;
  std::vector<uint8_t> page_;
  int width_ = 0;
  int lines_ = 0;
  fileutil::UniqueFd document_;  // the pages, for collated copies
  int pages_kept_ = 0;
};

}  // namespace printerapp
