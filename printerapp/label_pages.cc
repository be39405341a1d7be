// Pages to sheets with copies, collation and tape trimming.
#include "printerapp/label_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "imaging/trim.h"

namespace printerapp {
namespace {

// labelfilter's band size: the halftoners take rows in blocks of this many.
constexpr int kBandLines = 512;

// What is kept of a page for collated copies: its tape and its rows.
struct KeptPageHeader {
  int32_t tape_index;
  int32_t width;
  int32_t lines;
};

int TapeIndex(const labelimaging::Tape* tape) {
  const auto tapes = labelimaging::Tapes();
  for (size_t i = 0; i < tapes.size(); ++i) {
    if (&tapes[i] == tape) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

const char* PagesResultText(PagesResult result) {
  switch (result) {
    case PagesResult::kOk:
      return "printed";
    case PagesResult::kCanceled:
      return "canceled";
    case PagesResult::kDeviceFailed:
      return "the printer could not be written to";
    case PagesResult::kNoMemory:
      return "out of memory";
    case PagesResult::kTempFileFailed:
      return "the document could not be kept for its copies";
  }
  return "failed";
}

LabelPages::LabelPages(const JobOptions& options, labelimaging::ByteSink* device, std::function<bool()> canceled,
                       std::string temp_dir)
    : options_(options), canceled_(std::move(canceled)), temp_dir_(std::move(temp_dir)), stream_(device) {}

PagesResult LabelPages::StartPage(const labelimaging::Tape* tape, int lines) {
  tape_ = tape;
  width_ = tape->printable_dots;
  lines_ = std::max(lines, 0);
  const size_t bytes = static_cast<size_t>(width_) * static_cast<size_t>(lines_);
  // The caller has bounded the page by the longest label the models take.
  page_.assign(bytes, 0);
  return PagesResult::kOk;
}

PagesResult LabelPages::PrintSheet(const labelimaging::Tape* tape, const uint8_t* rows, int lines) {
  if (canceled_()) return PagesResult::kCanceled;
  labelimaging::ByteSink* sink = stream_.NextSheet();
  if (sink == nullptr) return PagesResult::kDeviceFailed;
  if (!writer_) {
    labelimaging::SheetSettings sheet = options_.sheet;
    sheet.tape = tape;
    writer_ = std::make_unique<labelimaging::SheetWriter>(
        sheet, options_.halftone, labelimaging::ToneCurve(options_.brightness, options_.contrast));
  }
  const int width = tape->printable_dots;
  if (!writer_->StartSheet(labelimaging::PageGeometry::ForTape(*tape, lines))) return PagesResult::kNoMemory;
  // The writer tones the rows in place: it gets a copy, band by band.
  for (int top = 0; top < lines; top += kBandLines) {
    const int count = std::min(kBandLines, lines - top);
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(count);
    band_.assign(rows + static_cast<size_t>(top) * static_cast<size_t>(width), rows + static_cast<size_t>(top) * width + bytes);
    writer_->AddRows(band_.data(), static_cast<size_t>(width), count);
  }
  (void)writer_->FinishSheet(false, sink);  // the hold sink never refuses bytes
  return PagesResult::kOk;
}

PagesResult LabelPages::KeepPage(const labelimaging::Tape* tape, const uint8_t* rows, int lines) {
  if (!document_.valid()) {
    // Never a name in a shared directory: the file has none at all.
    document_.Reset(::open(temp_dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!document_.valid()) return PagesResult::kTempFileFailed;
  }
  const KeptPageHeader header{TapeIndex(tape), tape->printable_dots, lines};
  const size_t bytes = static_cast<size_t>(header.width) * static_cast<size_t>(lines);
  if (!fileutil::WriteAll(document_.get(), &header, sizeof header) || !fileutil::WriteAll(document_.get(), rows, bytes)) {
    return PagesResult::kTempFileFailed;
  }
  ++pages_kept_;
  return PagesResult::kOk;
}

PagesResult LabelPages::EndPage() {
  const uint8_t* rows = page_.data();
  int lines = lines_;
  if (options_.trim_tape) {
    const labelimaging::TrimRange range = labelimaging::FindTrimRange(page_.data(), width_, lines_, lines_);
    if (lines_ > 0) lines = range.rows;
    rows += static_cast<size_t>(range.first) * static_cast<size_t>(width_);
  }
  const bool collated_copies = options_.collate && options_.copies > 1;
  if (collated_copies) {
    const PagesResult kept = KeepPage(tape_, rows, lines);
    if (kept != PagesResult::kOk) return kept;
  }
  const int sheets = options_.collate ? 1 : options_.copies;
  for (int copy = 0; copy < sheets; ++copy) {
    const PagesResult printed = PrintSheet(tape_, rows, lines);
    if (printed != PagesResult::kOk) return printed;
  }
  return PagesResult::kOk;
}

PagesResult LabelPages::ReplayDocument() {
  if (::lseek(document_.get(), 0, SEEK_SET) != 0) return PagesResult::kTempFileFailed;
  for (int page = 0; page < pages_kept_; ++page) {
    KeptPageHeader header{};
    if (fileutil::ReadFull(document_.get(), &header, sizeof header) != static_cast<ssize_t>(sizeof header)) {
      return PagesResult::kTempFileFailed;
    }
    const auto tapes = labelimaging::Tapes();
    if (header.tape_index < 0 || static_cast<size_t>(header.tape_index) >= tapes.size()) {
      return PagesResult::kTempFileFailed;
    }
    const size_t bytes = static_cast<size_t>(header.width) * static_cast<size_t>(header.lines);
    page_.resize(bytes);
    if (fileutil::ReadFull(document_.get(), page_.data(), bytes) != static_cast<ssize_t>(bytes)) {
      return PagesResult::kTempFileFailed;
    }
    const PagesResult printed = PrintSheet(&tapes[static_cast<size_t>(header.tape_index)], page_.data(), header.lines);
    if (printed != PagesResult::kOk) return printed;
  }
  return PagesResult::kOk;
}

PagesResult LabelPages::EndJob() {
  if (options_.collate && options_.copies > 1 && pages_kept_ > 0) {
    for (int copy = 1; copy < options_.copies; ++copy) {
      const PagesResult replayed = ReplayDocument();
      if (replayed != PagesResult::kOk) {
        stream_.Drop();
        return replayed;
      }
    }
  }
  if (canceled_()) {
    stream_.Drop();
    return PagesResult::kCanceled;
  }
  return stream_.Finish() ? PagesResult::kOk : PagesResult::kDeviceFailed;
}

}  // namespace printerapp
