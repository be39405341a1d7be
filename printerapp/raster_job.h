// A print job on a label printer through PAPPL: the placed pages of every
// filter and of the raster callbacks (raster_pages.h) become the job's
// sheets. Every sheet
// goes to the device as soon as the next one starts (see imaging/label_job.h).
#pragma once

#include <pappl/pappl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/model_table.h"
#include "printerapp/job_device.h"
#include "printerapp/label_pages.h"

namespace printerapp {

// One job's state, from its start to its end.
class LabelJob {
 public:
  // Null with the reason logged and set on the job when it cannot print.
  // `cutting`, when given, is the document's own (a label design's) in
  // place of the printer's label mode.
  static std::unique_ptr<LabelJob> Start(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                                         const labelimaging::Cutting* cutting = nullptr);
  ~LabelJob();

  // A page of `width` x `height` pixels; false (logged, job reason set)
  // when the page cannot be printed.
  [[nodiscard]] bool StartPage(unsigned width, unsigned height);
  // Row y of sGray values (0 black .. 255 white), `width` of them.
  void SetGreyRow(unsigned y, const uint8_t* grey, unsigned width);
  // Row y of darkness values already placed on the printable dots.
  uint8_t* DarknessRow(unsigned y) { return pages_->Row(static_cast<int>(y)); }
  int dots() const { return pages_->width(); }
  int lines() const { return pages_->lines(); }
  const labelimaging::Tape* tape() const { return tape_; }
  // The most seconds a renderer may take for a page (the printer's
  // page-time-limit).
  int page_seconds() const { return page_seconds_; }
  [[nodiscard]] bool EndPage();
  [[nodiscard]] bool EndJob();

  // Logs the reason the job fails and marks the job with it.
  void Fail(pappl_jreason_t reason, const char* message) const;
  // Fails the job for a page that is no label (document-format-error).
  // The sheets of the pages taken before it still go out when the job
  // ends (see EndEarly).
  void RefusePage(const char* message);

 private:
  LabelJob(pappl_job_t* job, pappl_device_t* device) : job_(job), device_(device) {}
  [[nodiscard]] bool Check(PagesResult result);
  // Sets the tape of the media item, or fails the job (logged, reason set).
  [[nodiscard]] bool FindTape(const std::string& item);
  // The device's sink and the pages, or fails the job when the device
  // cannot be opened.
  [[nodiscard]] bool OpenPages(const JobOptions& job_options);
  // The media item the job prints on, or nullopt (logged, job reason set).
  std::optional<std::string> ChooseMedia(const labelimaging::ModelSpec& model, const pappl_pr_driver_data_t& driver,
                                         const pappl_pr_options_t& options) const;
  // job-impressions (the document's pages) and job-impressions-completed
  // (the labels sent, copies included).
  void CountImpressions() const;

  // Ends a job that stops before its end: the held sheet goes out as its
  // last, unless the device is what failed.
  void EndEarly();

  // Every sheet the job layer sends reaches the device, a cancelled job's
  // last one too: the job layer stops at a sheet's end and ends the job
  // there, so the printer never waits for more.
  class DeviceSink final : public labelimaging::ByteSink {
   public:
    explicit DeviceSink(JobDevice* device) : device_(device) {}
    bool Write(const uint8_t* data, size_t size) override { return device_->Write(data, size); }

   private:
    JobDevice* device_;
  };

  pappl_job_t* job_;
  // The device PAPPL opened for the job.
  JobDevice device_;
  std::unique_ptr<DeviceSink> sink_;
  std::unique_ptr<LabelPages> pages_;
  const labelimaging::Tape* tape_ = nullptr;
  int max_lines_ = 0;
  int max_labels_ = 0;
  int page_seconds_ = labelimaging::kDefaultPageSeconds;
  int pages_started_ = 0;
  bool ended_ = false;   // the job's end went out (or the device failed)
  mutable bool failed_ = false;  // a failure was reported (Fail)
};

// Whether the job asked for a size (media or media-col): a job that did not
// prints each page at its own length on the loaded tape.
bool JobNamesSize(pappl_job_t* job);

// Whether the job asks for the high-resolution mode: printer-resolution
// above 180 dpi, else print-quality high, on a model that has the mode.
// PAPPL's own choice of a resolution for print-quality normal (the middle
// one of the list) is not taken: a job that asks for nothing prints at
// 180 dpi.
bool WantsHighResolution(pappl_job_t* job, const labelimaging::ModelSpec& model);

// The orientation a job really asks for: its own orientation-requested,
// else the printer's default when someone has set one other than the
// driver's, else IPP_ORIENT_NONE (the placement's own choice). PAPPL fills
// the printer's default into every job's options, and the driver's default
// (portrait, as IPP clients want one) must not turn a label that did not
// ask for it.
ipp_orient_t RequestedOrientation(pappl_job_t* job);

// The longest page a job may bring, in lines: the longest custom label.
int MaxPageLines();

// The settings a job that asks for nothing prints with on the printer: its
// printing defaults and its label mode, one copy.
JobOptions PrinterJobOptions(pappl_printer_t* printer);

// A document in the printer's own language goes to the device unchanged.
bool PrintRawFile(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

}  // namespace printerapp
