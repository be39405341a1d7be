// The label job behind PAPPL's raster callbacks.
#include "printerapp/raster_job.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imaging/darkness.h"
#include "imaging/stream_decoder.h"
#include "imaging/tapes.h"
#include "printerapp/driver_data.h"
#include "printerapp/job_options.h"
#include "printerapp/media_names.h"
#include "printerapp/vendor_attributes.h"

namespace printerapp {
namespace {

// Darkness of an sGray value, the way labelfilter takes a grey PPM pixel,
// so the same pixels give the same dots.
const uint8_t* DarknessTable() {
  static const auto table = [] {
    std::vector<uint8_t> t(256);
    for (int g = 0; g < 256; ++g) {
      const auto v = static_cast<uint8_t>(g);
      t[static_cast<size_t>(g)] = labelimaging::DarknessOf(v, v, v);
    }
    return t;
  }();
  return table.data();
}

}  // namespace

ipp_orient_t RequestedOrientation(pappl_job_t* job) {
  ipp_attribute_t* attr = papplJobGetAttribute(job, "orientation-requested");
  if (attr != nullptr && ippGetValueTag(attr) == IPP_TAG_ENUM) return static_cast<ipp_orient_t>(ippGetInteger(attr, 0));
  pappl_pr_driver_data_t driver{};
  papplPrinterGetDriverData(papplJobGetPrinter(job), &driver);
  return driver.orient_default != kOrientDefault ? driver.orient_default : IPP_ORIENT_NONE;
}

int MaxPageLines() { return LinesOfLength(MaxCustomLength()); }

void LabelJob::Fail(pappl_jreason_t reason, const char* message) const {
  failed_ = true;
  papplLogJob(job_, PAPPL_LOGLEVEL_ERROR, "%s", message);
  papplJobSetMessage(job_, "%s", message);
  papplJobSetReasons(job_, reason, PAPPL_JREASON_NONE);
}

void LabelJob::RefusePage(const char* message) {
  Fail(PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, message);
}

bool JobNamesSize(pappl_job_t* job) {
  return papplJobGetAttribute(job, "media-col") != nullptr || papplJobGetAttribute(job, "media") != nullptr;
}

bool WantsHighResolution(pappl_job_t* job, const labelimaging::ModelSpec& model) {
  if (!OffersHighResolution(model)) return false;
  ipp_attribute_t* resolution = papplJobGetAttribute(job, "printer-resolution");
  if (resolution != nullptr && ippGetValueTag(resolution) == IPP_TAG_RESOLUTION) {
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int x = ippGetResolution(resolution, 0, &y, &units);
    return units == IPP_RES_PER_INCH && x > kDotsPerInch;
  }
  ipp_attribute_t* quality = papplJobGetAttribute(job, "print-quality");
  return quality != nullptr && ippGetValueTag(quality) == IPP_TAG_ENUM && ippGetInteger(quality, 0) == IPP_QUALITY_HIGH;
}

std::optional<std::string> LabelJob::ChooseMedia(const labelimaging::ModelSpec& model, const pappl_pr_driver_data_t& driver,
                                                 const pappl_pr_options_t& options) const {
  // The kind loaded: its media-type, else the kind of the item its name
  // carries.
  const pappl_media_col_t& ready = driver.media_ready[0];
  const std::optional<std::string> loaded = ItemOfMedia(model, ready.size_name, ready.size_width, false);
  bool tube = TubeLoaded(model, ready.size_name, ready.size_width, ready.type);
  // A job that names no size prints on what is loaded, at its pages' own
  // lengths.
  const bool named = JobNamesSize(job_);
  std::string name = named ? options.media.size_name : ready.size_name;
  const int width = named ? options.media.size_width : ready.size_width;
  // A media-type of the job's own chooses tape or tube of the size's width.
  ipp_attribute_t* col = papplJobGetAttribute(job_, "media-col");
  const char* type = col != nullptr
                         ? ippGetString(ippFindAttribute(ippGetCollection(col, 0), "media-type", IPP_TAG_ZERO), 0, nullptr)
                         : nullptr;
  if (type != nullptr) {
    tube = std::strcmp(type, kMediaTypeTube) == 0;
    const std::optional<std::string> named_item = ItemOfMedia(model, name, -1, tube);
    const labelimaging::MediaSpec* named_spec = named_item ? labelimaging::FindMediaSpec(*named_item) : nullptr;
    if (named_spec != nullptr && named_spec->heat_shrink != tube) name.clear();
  }
  std::optional<std::string> item = ItemOfMedia(model, name, width, tube);
  if (!item) {
    const std::string message = "The media \"" + std::string(options.media.size_name) + "\" is no tape of this printer.";
    Fail(PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, message.c_str());
    return std::nullopt;
  }
  if (*item != loaded.value_or(std::string())) {
    papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "The media \"%s\" prints on %s.", options.media.size_name, item->c_str());
  }
  return item;
}

namespace {

Cutting CuttingOf(const pappl_pr_driver_data_t& driver, const pappl_pr_options_t& options) {
  if (options.finishings & PAPPL_FINISHINGS_TRIM) return Cutting::kAutoCut;
  return driver.mode_configured == PAPPL_LABEL_MODE_CUTTER           ? Cutting::kAutoCut
         : driver.mode_configured == PAPPL_LABEL_MODE_CUTTER_DELAYED ? Cutting::kChain
                                                                     : Cutting::kNoCut;
}

// A printer default as the driver attributes hold it: of the IPP type
// the table gives the attribute, as PAPPL stores it.
int DefaultValueOf(const VendorAttribute& attribute, ipp_attribute_t* attr) {
  switch (attribute.type) {
    case VendorType::kKeyword: {
      const char* keyword = ippGetString(attr, 0, nullptr);
      return ParseVendorValue(attribute, keyword != nullptr ? keyword : "");
    }
    case VendorType::kInteger:
      return ClampVendorValue(attribute, ippGetInteger(attr, 0));
    case VendorType::kBoolean:
      return ippGetBoolean(attr, 0) ? 1 : 0;
  }
  return attribute.default_value;
}

// PAPPL 1.3.1 hands a job only the vendor attributes the job itself
// carries, as text: the printer's defaults for the others come from its
// driver attributes here.
VendorValues JobVendorValues(pappl_printer_t* printer, const pappl_pr_options_t& options) {
  VendorValues values;
  ipp_t* driver_attrs = papplPrinterGetDriverAttributes(printer);
  for (size_t i = 0; i < kVendorCount; ++i) {
    const VendorAttribute& attribute = VendorAttributes()[i];
    const std::string name(attribute.keyword);
    const char* text = attribute.printer_only ? nullptr : cupsGetOption(name.c_str(), options.num_vendor, options.vendor);
    if (text != nullptr) {
      values.Set(static_cast<Vendor>(i), ParseVendorValue(attribute, text));
      continue;
    }
    ipp_attribute_t* attr = ippFindAttribute(driver_attrs, (name + "-default").c_str(), IPP_TAG_ZERO);
    if (attr != nullptr) values.Set(static_cast<Vendor>(i), DefaultValueOf(attribute, attr));
  }
  ippDelete(driver_attrs);
  return values;
}

bool Collates(pappl_job_t* job) {
  ipp_attribute_t* handling = papplJobGetAttribute(job, "multiple-document-handling");
  const char* handling_value = handling != nullptr ? ippGetString(handling, 0, nullptr) : nullptr;
  return handling_value == nullptr || std::strcmp(handling_value, "separate-documents-uncollated-copies") != 0;
}

// PAPPL's own image filters (PNG, JPEG) print a document's copies
// themselves, one page after the other: the same sheets as uncollated
// copies of a one-page document.
bool PapplPrintsCopies(pappl_job_t* job) {
  const char* format = papplJobGetFormat(job);
  return format != nullptr && (std::strcmp(format, "image/png") == 0 || std::strcmp(format, "image/jpeg") == 0);
}

}  // namespace

JobOptions PrinterJobOptions(pappl_printer_t* printer) {
  pappl_pr_driver_data_t driver{};
  papplPrinterGetDriverData(printer, &driver);
  pappl_pr_options_t none{};
  return MakeJobOptions(JobVendorValues(printer, none), CuttingOf(driver, none), 1, true);
}

bool LabelJob::FindTape(const std::string& item) {
  const labelimaging::MediaSpec* media_item = labelimaging::FindMediaSpec(item);
  tape_ = media_item != nullptr ? labelimaging::FindTapeForPage(item.c_str(), media_item->printable_dots) : nullptr;
  if (tape_ != nullptr) return true;
  const std::string message = "The media \"" + item + "\" has no tape geometry.";
  Fail(PAPPL_JREASON_ABORTED_BY_SYSTEM, message.c_str());
  return false;
}

bool LabelJob::OpenPages(const JobOptions& job_options) {
  if (device_.get() == nullptr) {
    Fail(PAPPL_JREASON_ABORTED_BY_SYSTEM, "The printer's device cannot be opened.");
    return false;
  }
  // The kept document has no name at all, so the shared temporary
  // directory is safe for it.
  const char* temp_dir = papplGetTempDir();
  const std::string spool = temp_dir != nullptr ? temp_dir : "/tmp";
  pappl_job_t* job = job_;
  sink_ = std::make_unique<DeviceSink>(&device_);
  pages_ = std::make_unique<LabelPages>(
      job_options, sink_.get(), [job]() { return papplJobIsCanceled(job); }, spool);
  max_lines_ = MaxPageLines();
  max_labels_ = job_options.max_labels;
  return true;
}

std::unique_ptr<LabelJob> LabelJob::Start(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                                          const labelimaging::Cutting* cutting) {
  std::unique_ptr<LabelJob> label_job(new LabelJob(job, device));
  pappl_printer_t* printer = papplJobGetPrinter(job);
  pappl_pr_driver_data_t driver{};
  papplPrinterGetDriverData(printer, &driver);
  const PrinterModel* model = PrinterModelOf(driver);
  if (model == nullptr) {
    label_job->Fail(PAPPL_JREASON_ABORTED_BY_SYSTEM, "The printer's driver is not a tape model of this program.");
    return nullptr;
  }
  const std::optional<std::string> item = label_job->ChooseMedia(*model->entry, driver, *options);
  if (!item || !label_job->FindTape(*item)) return nullptr;

  const VendorValues vendor = JobVendorValues(printer, *options);
  JobOptions job_options = MakeJobOptions(vendor, cutting != nullptr ? *cutting : CuttingOf(driver, *options),
                                          PapplPrintsCopies(job) ? 1 : options->copies, Collates(job));
  label_job->page_seconds_ = vendor[Vendor::kPageTimeLimit];
  job_options.sheet.high_resolution = WantsHighResolution(job, *model->entry);
  if (!label_job->OpenPages(job_options)) return nullptr;
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Printing on %s at %d dpi, %d copies (%s).", item->c_str(),
              job_options.sheet.high_resolution ? kHighDotsPerInch : kDotsPerInch, job_options.copies,
              job_options.collate ? "collated" : "uncollated");
  return label_job;
}

LabelJob::~LabelJob() {
  // A job that failed before its end (a page that is no label, a
  // renderer that gave up) still leaves whole sheets and a job end.
  if (!ended_ && pages_) {
    EndEarly();
    CountImpressions();
  }
}

void LabelJob::EndEarly() {
  if (ended_ || !pages_) return;
  ended_ = true;
  if (!device_.error().empty()) return;
  if (pages_->EndEarly() != PagesResult::kOk) {
    papplLogJob(job_, PAPPL_LOGLEVEL_ERROR, "The job's last sheet could not be sent: %s.", device_.error().c_str());
  }
}

bool LabelJob::Check(PagesResult result) {
  switch (result) {
    case PagesResult::kOk:
      return true;
    case PagesResult::kCanceled:
      papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "Canceled after %d sheets.", pages_->sheets_sent());
      return true;
    case PagesResult::kDeviceFailed: {
      // The device's own words: a user reads "No space left on device".
      ended_ = true;
      const std::string message = "The printer could not be written to: " + device_.error() + ".";
      Fail(PAPPL_JREASON_ABORTED_BY_SYSTEM, message.c_str());
      return false;
    }
    case PagesResult::kTooManyLabels: {
      char message[256];
      std::snprintf(message, sizeof message,
                    "The job has more labels than this printer prints in one job (%d, its label limit); "
                    "it stopped after %d labels.",
                    max_labels_, max_labels_);
      Fail(PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, message);
      return false;
    }
    default: {
      const std::string message = std::string("The job failed: ") + PagesResultText(result) + ".";
      Fail(PAPPL_JREASON_ERRORS_DETECTED, message.c_str());
      return false;
    }
  }
}

bool LabelJob::StartPage(unsigned width, unsigned height) {
  if (papplJobIsCanceled(job_)) return true;
  if (height == 0 || width == 0 || height > static_cast<unsigned>(max_lines_) || width > 16 * labelimaging::kHeadDots) {
    char message[256];
    std::snprintf(message, sizeof message,
                  "Page %d of %u x %u pixels is no label: a label takes at most %d x %d pixels.", pages_started_ + 1,
                  width, height, 16 * labelimaging::kHeadDots, max_lines_);
    RefusePage(message);
    return false;
  }
  ++pages_started_;
  return Check(pages_->StartPage(tape_, static_cast<int>(height)));
}

void LabelJob::SetGreyRow(unsigned y, const uint8_t* grey, unsigned width) {
  if (y >= static_cast<unsigned>(pages_->lines())) return;
  const uint8_t* darkness = DarknessTable();
  uint8_t* row = pages_->Row(static_cast<int>(y));
  const unsigned dots = static_cast<unsigned>(pages_->width());
  // A page wider or narrower than the tape is centred on its dots.
  const unsigned from = width > dots ? (width - dots) / 2 : 0;
  const unsigned to = width < dots ? (dots - width) / 2 : 0;
  const unsigned count = width > dots ? dots : width;
  for (unsigned x = 0; x < count; ++x) row[to + x] = darkness[grey[from + x]];
}

bool LabelJob::EndPage() {
  if (papplJobIsCanceled(job_)) return true;
  return Check(pages_->EndPage());
}

bool LabelJob::EndJob() {
  if (papplJobIsCanceled(job_)) {
    // The job ends on its last whole sheet: the printer is not left
    // waiting for another.
    EndEarly();
    papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "Canceled after %d sheets.", pages_->sheets_sent());
    CountImpressions();
    device_.Release();
    return true;
  }
  if (failed_) {
    // The failure was reported; no copy is repeated after it.
    EndEarly();
    CountImpressions();
    device_.Release();
    return false;
  }
  const PagesResult result = pages_->EndJob();
  ended_ = true;
  const bool ended = Check(result);
  if (ended) papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "%d sheets sent to the printer.", pages_->sheets_sent());
  CountImpressions();
  device_.Release();
  return ended;
}

void LabelJob::CountImpressions() const {
  // PAPPL 1.3.1 counts the pages of streamed raster and of its image
  // filter itself, none of spooled raster and of the document filters:
  // whatever it has not counted of the labels sent is added here.
  if (papplJobGetImpressions(job_) < pages_started_) papplJobSetImpressions(job_, pages_started_);
  const int missing = pages_->sheets_sent() - papplJobGetImpressionsCompleted(job_);
  if (missing > 0) papplJobSetImpressionsCompleted(job_, missing);
}

namespace {

// Copies the document to the device until it ends or the job is
// cancelled. The document is kept in `counted` to count its labels, up to
// a size no label job reaches; a longer one leaves `counted` empty and
// `*counting` false.
bool CopyDocument(pappl_job_t* job, int fd, JobDevice& device, std::vector<uint8_t>* counted, bool* counting) {
  constexpr size_t kMaxCounted = size_t{64} << 20;
  uint8_t buffer[65536];
  for (;;) {
    if (papplJobIsCanceled(job)) return true;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    if (!device.Write(buffer, static_cast<size_t>(got))) return false;
    if (*counting && counted->size() + static_cast<size_t>(got) <= kMaxCounted) {
      counted->insert(counted->end(), buffer, buffer + got);
    } else if (*counting) {
      // Too long to count: PAPPL's one impression stands.
      *counting = false;
      counted->clear();
      counted->shrink_to_fit();
    }
  }
}

}  // namespace

bool PrintRawFile(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* handed) {
  const char* filename = papplJobGetFilename(job);
  if (filename == nullptr) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The job has no document.");
    return false;
  }
  const int fd = open(filename, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Cannot open the document: %s", std::strerror(errno));
    return false;
  }
  JobDevice device(handed);
  std::vector<uint8_t> document;
  bool counting = true;
  const bool ok = CopyDocument(job, fd, device, &document, &counting);
  close(fd);
  if (!ok) papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The document could not be sent to the printer.");
  // Each sheet of the stream is a label; PAPPL 1.3.1 counts one for the
  // whole document after this returns.
  const int sheets = counting ? static_cast<int>(labelimaging::DecodeStream(document).sheets.size()) : 0;
  if (ok && sheets > 1) {
    papplJobSetImpressions(job, sheets);
    papplJobSetImpressionsCompleted(job, sheets - 1);
  }
  return ok;
}

}  // namespace printerapp
