// The job settings' tone, the job results' texts and the JobWriter of
// label_job.h.
#include "imaging/label_job.h"

namespace labelimaging {

ToneCurve ToneOf(const JobSettings& settings) {
  // A higher Brightness setting prints lighter: the curve's parameter is
  // the setting negated.
  const int b = settings.brightness;
  const int brightness = b < -50 ? 50 : (b > 50 ? -50 : -b);
  const int c = settings.contrast;
  const int contrast = c < -50 ? -50 : (c > 50 ? 50 : c);
  return ToneCurve(brightness, contrast);
}

const char* JobResultText(JobResult result) {
  switch (result) {
    case JobResult::kOk:
      return "printed";
    case JobResult::kCanceled:
      return "canceled";
    case JobResult::kDeviceFailed:
      return "the printer could not be written to";
    case JobResult::kNoMemory:
      return "out of memory";
    case JobResult::kTempFileFailed:
      return "the document could not be kept for its copies";
    case JobResult::kTooManyLabels:
      return "more labels than the printer prints in one job";
  }
  return "failed";
}

JobWriter::JobWriter(const JobSettings& settings, ByteSink* printer)
    : tape_(settings.sheet.tape), printer_(printer), sheet_(settings.sheet, settings.halftone, ToneOf(settings)) {}

JobResult JobWriter::Send(bool last) {
  held_ = false;
  // The page end is the one byte that depends on what follows; it is
  // appended to the sheet so that the sheet goes out in one write.
  bytes_.push_back(SheetWriter::PageEnd(last));
  const bool sent = printer_->Write(bytes_.data(), bytes_.size());
  if (!sent) return JobResult::kDeviceFailed;
  ++sheets_sent_;
  return JobResult::kOk;
}

JobResult JobWriter::StartSheet(int lines) {
  if (held_) {
    const JobResult sent = Send(false);
    if (sent != JobResult::kOk) return sent;
  }
  return sheet_.StartSheet(PageGeometry::ForTape(*tape_, lines)) ? JobResult::kOk : JobResult::kNoMemory;
}

void JobWriter::FinishSheet() {
  sheet_.EncodeSheet(&bytes_);
  held_ = true;
}

JobResult JobWriter::EndJob() { return held_ ? Send(true) : JobResult::kOk; }

}  // namespace labelimaging
