// The imaging core's job layer: a whole job's settings, its copies and
// collation, and its sheets on their way to the printer. Every front end
// reads its own settings (rc file, IPP attributes) into one JobSettings and
// hands the job's pages over; the bytes are the same whoever asks.
//
// A two-page job in three collated copies on 12 mm tape:
//
//   labelimaging::JobSettings settings;
//   settings.sheet.tape = labelimaging::FindTape("tzS12mm");
//   settings.copies = 3;  // collated: the whole document, three times
//   labelimaging::PrintJob job(settings, &printer, "/tmp");  // printer: a ByteSink
//   for (const std::vector<uint8_t>& page : pages) {  // rows of 70 darkness values
//     const int lines = static_cast<int>(page.size() / 70);
//     if (job.AddPage(page.data(), lines) != labelimaging::JobResult::kOk) return false;
//   }
//   return job.EndJob() == labelimaging::JobResult::kOk;
//
// Collated copies keep the document in a file without a name in the
// directory given, so that a job of any length needs the memory of one
// sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/label_imaging.h"

namespace labelimaging {

// What a job prints with, whichever front end read it.
struct JobSettings {
  SheetSettings sheet;  // its tape: the job's tape
  HalftoneMethod halftone = HalftoneMethod::kErrorDiffusion;
  int brightness = 0;  // as the settings give it, -50..50: a higher value prints lighter
  int contrast = 0;    // -50..50
  bool trim_tape = false;
  int copies = 1;
  bool collate = true;  // collated copies repeat the whole document
  // The most labels (sheets, copies included) the job may print; 0 for no
  // limit. A document that never ends (PostScript's {showpage} loop) stops
  // there instead of printing for good.
  int max_labels = 0;
};

// The tone curve of the settings' brightness and contrast.
ToneCurve ToneOf(const JobSettings& settings);

enum class JobResult { kOk, kCanceled, kDeviceFailed, kNoMemory, kTempFileFailed, kTooManyLabels };

// A short text for a result other than kOk, for a job's log line.
const char* JobResultText(JobResult result);

// The job's sheets on their way to the printer, from one sheet writer (its
// halftoning state runs on from sheet to sheet). A finished sheet is held
// until the next one starts, then goes out whole, in one write, ending with
// 0x0C; the job's end sends the held sheet with 0x1A. The command part at a
// sheet's head holds its byte count, so no byte of a sheet can go before its
// last raster line is encoded; holding the sheet until its page end is
// known costs nothing more. A job that stops early (cancelled, or failed for
// any reason but the printer) ends the same way: the printer always gets
// whole sheets and a job end, never a stream left waiting for more.
class JobWriter {
 public:
  JobWriter(const JobSettings& settings, ByteSink* printer);

  // Starts a sheet of `lines` rows, sending the held sheet first. Gives
  // kOk, kDeviceFailed or kNoMemory.
  [[nodiscard]] JobResult StartSheet(int lines);
  // Rows of the tape's printable dots in darkness values; see SheetWriter.
  void AddRows(const uint8_t* rows, size_t stride, int count) { sheet_.AddRows(rows, stride, count); }
  // Ends the sheet and holds it until the next starts or the job ends.
  void FinishSheet();
  // Sends the held sheet as the job's last. Gives kOk or kDeviceFailed.
  [[nodiscard]] JobResult EndJob();

  // Sheets sent, and sheets sent or held.
  int sheets_sent() const { return sheets_sent_; }
  int sheets_made() const { return sheets_sent_ + (held_ ? 1 : 0); }

 private:
  [[nodiscard]] JobResult Send(bool last);

  const Tape* tape_;
  ByteSink* printer_;
  SheetWriter sheet_;
  std::vector<uint8_t> bytes_;  // the finished sheet but its page end
  bool held_ = false;
  int sheets_sent_ = 0;
};

// A job's pages printed as its copies ask: uncollated copies repeat each
// page, collated copies repeat the whole document.
class PrintJob {
 public:
  // `temp_dir` takes the document when collated copies need it again;
  // `canceled`, when given, is asked before each sheet.
  PrintJob(const JobSettings& settings, ByteSink* printer, std::string temp_dir,
           std::function<bool()> canceled = nullptr);
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // A page of `lines` rows, each settings.sheet.tape->printable_dots
  // darkness values (0 white .. 255 black), in one block. kCanceled once
  // the job is cancelled, kTooManyLabels when a sheet would go past
  // settings.max_labels: the job then ends with EndEarly().
  [[nodiscard]] JobResult AddPage(const uint8_t* rows, int lines);
  // The collated copies' repeats, then the last sheet with the job's end;
  // a cancelled job ends as EndEarly() and gives kCanceled.
  [[nodiscard]] JobResult EndJob();
  // A job that stops before its end: no copies are repeated, the held
  // sheet goes out as the job's last. Gives kOk or kDeviceFailed.
  [[nodiscard]] JobResult EndEarly() { return writer_.EndJob(); }

  int sheets_sent() const { return writer_.sheets_sent(); }

 private:
  [[nodiscard]] JobResult PrintSheet(const uint8_t* rows, int lines);
  [[nodiscard]] JobResult KeepPage(const uint8_t* rows, int lines);
  [[nodiscard]] JobResult ReplayDocument();
  // Asks the front end.
  bool Canceled() const { return canceled_ && canceled_(); }

  JobSettings settings_;
  std::string temp_dir_;
  std::function<bool()> canceled_;
  JobWriter writer_;
  int document_fd_ = -1;  // the pages, for collated copies
  int pages_kept_ = 0;
  std::vector<uint8_t> page_;  // a page read back from the document
};

}  // namespace labelimaging
