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
#include "printerapp/job_options.h"
#include "printerapp/media_names.h"
#include "printerapp/printer_driver.h"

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

LabelJob* JobOf(pappl_job_t* job) { return static_cast<LabelJob*>(papplJobGetData(job)); }

// Pixels of a raster page a dot: PAPPL renders images at the resolution it
// picks from print-quality (360 dpi for normal on a model that has it), and
// a client may send 360 dpi raster; the sheet takes them at 180 dpi.
unsigned RasterStep(const cups_page_header2_t& header) {
  return header.HWResolution[0] == kHighDotsPerInch && header.HWResolution[1] == kHighDotsPerInch ? 2 : 1;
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

bool LabelJob::DeviceSink::Write(const uint8_t* data, size_t size) {
  if (papplJobIsCanceled(job_)) return false;
  return device_->Write(data, size);
}

void LabelJob::Fail(pappl_jreason_t reason, const char* message) const {
  papplLogJob(job_, PAPPL_LOGLEVEL_ERROR, "%s", message);
  papplJobSetMessage(job_, "%s", message);
  papplJobSetReasons(job_, reason, PAPPL_JREASON_NONE);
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
  const labelimaging::MediaSpec* loaded_item = loaded ? labelimaging::FindMediaSpec(*loaded) : nullptr;
  bool tube = std::strcmp(ready.type, kMediaTypeTube) == 0 || (loaded_item != nullptr && loaded_item->heat_shrink);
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

std::unique_ptr<LabelJob> LabelJob::Start(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  std::unique_ptr<LabelJob> label_job(new LabelJob(job, device));
  pappl_printer_t* printer = papplJobGetPrinter(job);
  const labelimaging::ModelSpec* model = ModelOfDriver(papplPrinterGetDriverName(printer));
  if (model == nullptr) {
    label_job->Fail(PAPPL_JREASON_ABORTED_BY_SYSTEM, "The printer's driver is not a tape model of this program.");
    return nullptr;
  }
  pappl_pr_driver_data_t driver{};
  papplPrinterGetDriverData(printer, &driver);
  const std::optional<std::string> item = label_job->ChooseMedia(*model, driver, *options);
  if (!item) return nullptr;
  const labelimaging::MediaSpec* media_item = labelimaging::FindMediaSpec(*item);
  label_job->tape_ =
      media_item != nullptr ? labelimaging::FindTapeForPage(item->c_str(), media_item->printable_dots) : nullptr;
  if (label_job->tape_ == nullptr) {
    const std::string message = "The media \"" + *item + "\" has no tape geometry.";
    label_job->Fail(PAPPL_JREASON_ABORTED_BY_SYSTEM, message.c_str());
    return nullptr;
  }

  Cutting cutting = driver.mode_configured == PAPPL_LABEL_MODE_CUTTER           ? Cutting::kAutoCut
                    : driver.mode_configured == PAPPL_LABEL_MODE_CUTTER_DELAYED ? Cutting::kChain
                                                                                : Cutting::kNoCut;
  if (options->finishings & PAPPL_FINISHINGS_TRIM) cutting = Cutting::kAutoCut;

  std::vector<std::pair<std::string, std::string>> vendor;
  for (int i = 0; i < options->num_vendor; ++i) {
    // An attribute without a value as text (a collection, say) has none.
    if (options->vendor[i].name == nullptr || options->vendor[i].value == nullptr) continue;
    vendor.emplace_back(options->vendor[i].name, options->vendor[i].value);
  }
  // PAPPL 1.3.1 hands a job only the vendor attributes the job itself
  // carries: the printer's defaults for the others come from its driver
  // attributes here.
  ipp_t* driver_attrs = papplPrinterGetDriverAttributes(printer);
  for (int i = 0; i < driver.num_vendor; ++i) {
    const char* name = driver.vendor[i];
    if (name == nullptr || cupsGetOption(name, options->num_vendor, options->vendor) != nullptr) continue;
    const std::string default_name = std::string(name) + "-default";
    ipp_attribute_t* attr = ippFindAttribute(driver_attrs, default_name.c_str(), IPP_TAG_ZERO);
    if (attr == nullptr) continue;
    char value[256];
    ippAttributeString(attr, value, sizeof value);
    vendor.emplace_back(name, value);
  }
  ippDelete(driver_attrs);
  ipp_attribute_t* handling = papplJobGetAttribute(job, "multiple-document-handling");
  const char* handling_value = handling != nullptr ? ippGetString(handling, 0, nullptr) : nullptr;
  const bool collate =
      handling_value == nullptr || std::strcmp(handling_value, "separate-documents-uncollated-copies") != 0;
  // PAPPL's own image filters (PNG, JPEG) print a document's copies
  // themselves, one page after the other: the same sheets as uncollated
  // copies of a one-page document.
  const char* format = papplJobGetFormat(job);
  const bool copies_by_pappl =
      format != nullptr && (std::strcmp(format, "image/png") == 0 || std::strcmp(format, "image/jpeg") == 0);
  JobOptions job_options = MakeJobOptions(vendor, cutting, copies_by_pappl ? 1 : options->copies, collate);
  job_options.sheet.high_resolution = WantsHighResolution(job, *model);

  // The kept document has no name at all, so the shared temporary
  // directory is safe for it.
  const char* temp_dir = papplGetTempDir();
  const std::string spool = temp_dir != nullptr ? temp_dir : "/tmp";
  if (label_job->device_.get() == nullptr) {
    label_job->Fail(PAPPL_JREASON_ABORTED_BY_SYSTEM, "The printer's device cannot be opened.");
    return nullptr;
  }
  label_job->sink_ = std::make_unique<DeviceSink>(job, &label_job->device_);
  label_job->pages_ = std::make_unique<LabelPages>(
      job_options, label_job->sink_.get(), [job]() { return papplJobIsCanceled(job); }, spool);
  label_job->max_lines_ = MaxPageLines();
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Printing on %s at %d dpi, %d copies (%s).", item->c_str(),
              job_options.sheet.high_resolution ? kHighDotsPerInch : kDotsPerInch, job_options.copies,
              job_options.collate ? "collated" : "uncollated");
  return label_job;
}

LabelJob::~LabelJob() = default;

bool LabelJob::Check(PagesResult result) {
  if (result == PagesResult::kOk) return true;
  // A sheet refused because the job was cancelled meanwhile.
  if (result == PagesResult::kCanceled || (result == PagesResult::kDeviceFailed && papplJobIsCanceled(job_))) {
    papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "Canceled after %d sheets.", pages_->sheets_sent());
    return true;
  }
  const std::string message = std::string("The job failed: ") + PagesResultText(result) + ".";
  Fail(result == PagesResult::kDeviceFailed ? PAPPL_JREASON_ABORTED_BY_SYSTEM : PAPPL_JREASON_ERRORS_DETECTED,
       message.c_str());
  return false;
}

bool LabelJob::StartPage(unsigned width, unsigned height) {
  if (papplJobIsCanceled(job_)) return true;
  if (height == 0 || width == 0 || height > static_cast<unsigned>(max_lines_) || width > 16 * labelimaging::kHeadDots) {
    char message[256];
    std::snprintf(message, sizeof message,
                  "Page %d of %u x %u pixels is no label: a label takes at most %d x %d pixels.", pages_started_ + 1,
                  width, height, 16 * labelimaging::kHeadDots, max_lines_);
    Fail(PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, message);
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

void LabelJob::SetRasterRow(unsigned y, const uint8_t* grey, unsigned width, unsigned step) {
  if (step <= 1) {
    SetGreyRow(y, grey, width);
    return;
  }
  if (y % step != 0) return;
  sampled_.resize(width / step);
  for (size_t x = 0; x < sampled_.size(); ++x) sampled_[x] = grey[x * step];
  SetGreyRow(y / step, sampled_.data(), static_cast<unsigned>(sampled_.size()));
}

bool LabelJob::EndPage() {
  if (papplJobIsCanceled(job_)) return true;
  return Check(pages_->EndPage());
}

bool LabelJob::EndJob() {
  if (papplJobIsCanceled(job_)) {
    papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "Canceled after %d sheets.", pages_->sheets_sent());
    CountImpressions();
    device_.Release();
    return true;
  }
  const bool ended = Check(pages_->EndJob());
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

bool StartJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  std::unique_ptr<LabelJob> label_job = LabelJob::Start(job, options, device);
  if (!label_job) return false;
  papplJobSetData(job, label_job.release());
  return true;
}

bool StartPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
  LabelJob* label_job = JobOf(job);
  if (label_job == nullptr) return false;
  const cups_page_header2_t& header = options->header;
  if (header.cupsBitsPerPixel != 8 || header.cupsColorSpace != CUPS_CSPACE_SW) {
    char message[200];
    std::snprintf(message, sizeof message, "Page of %u bits a pixel in color space %d: 8-bit grey is needed.",
                  header.cupsBitsPerPixel, static_cast<int>(header.cupsColorSpace));
    label_job->Fail(PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, message);
    return false;
  }
  const unsigned step = RasterStep(header);
  return label_job->StartPage(header.cupsWidth / step, header.cupsHeight / step);
}

bool WriteLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned y,
               const unsigned char* line) {
  LabelJob* label_job = JobOf(job);
  if (label_job == nullptr) return false;
  label_job->SetRasterRow(y, line, options->header.cupsWidth, RasterStep(options->header));
  return true;
}

bool EndPage(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned) {
  LabelJob* label_job = JobOf(job);
  return label_job != nullptr && label_job->EndPage();
}

bool EndJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  std::unique_ptr<LabelJob> label_job(JobOf(job));
  papplJobSetData(job, nullptr);
  return label_job != nullptr && label_job->EndJob();
}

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
  JobDevice device(job, handed);
  uint8_t buffer[65536];
  bool ok = true;
  // Kept to count its labels, up to a size no label job reaches.
  constexpr size_t kMaxCounted = size_t{64} << 20;
  std::vector<uint8_t> document;
  bool counting = true;
  for (;;) {
    if (papplJobIsCanceled(job)) break;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    if (!device.Write(buffer, static_cast<size_t>(got))) {
      ok = false;
      break;
    }
    if (counting && document.size() + static_cast<size_t>(got) <= kMaxCounted) {
      document.insert(document.end(), buffer, buffer + got);
    } else if (counting) {
      // Too long to count: PAPPL's one impression stands.
      counting = false;
      document.clear();
      document.shrink_to_fit();
    }
  }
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
