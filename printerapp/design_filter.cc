// A design document drawn and printed as one label page.
#include "printerapp/design_filter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ctime>
#include <string>
#include <vector>

#include "printerapp/design_batch.h"
#include "printerapp/design_document.h"
#include "printerapp/design_drawing.h"
#include "printerapp/raster_job.h"

namespace printerapp {
namespace {

void FailDocument(pappl_job_t* job, const std::string& message) {
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message.c_str());
  papplJobSetMessage(job, "%s", message.c_str());
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
}

// The document, up to one byte more than a design may have; false with
// the job failed when it cannot be read.
bool ReadDocument(pappl_job_t* job, const char* filename, std::string* text) {
  const int fd = open(filename, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    FailDocument(job, std::string("Cannot open the document: ") + std::strerror(errno));
    return false;
  }
  char buffer[8192];
  while (text->size() <= kMaxDesignBytes) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      FailDocument(job, std::string("Cannot read the document: ") + std::strerror(error));
      return false;
    }
    if (got == 0) break;
    text->append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return true;
}

const char* ParseText(DesignParse result) {
  switch (result) {
    case DesignParse::kOk:
      break;
    case DesignParse::kNotADesign:
      return "The document is no label design.";
    case DesignParse::kMalformed:
      return "The label design is damaged.";
    case DesignParse::kTooLarge:
      return "The label design is too large.";
  }
  return "";
}

// The job's labels: the document's own design, or a batch's one a row,
// checked as the page checks them (the table, the fields, the count with
// the job's copies). False with the job failed.
bool LabelsOf(pappl_job_t* job, const DesignDocument& document, int copies, std::vector<BatchLabel>* labels) {
  if (document.table.empty()) {
    labels->push_back({document, 0});
    return true;
  }
  const time_t now = time(nullptr);
  std::tm date{};
  if (localtime_r(&now, &date) == nullptr) date = {};
  std::string message;
  if (!ExpandBatch(document, date, kMaxBatchLabels, labels, &message)) {
    FailDocument(job, message);
    return false;
  }
  if (labels->size() * static_cast<size_t>(std::max(copies, 1)) > kMaxBatchLabels) {
    FailDocument(job, LabelCount(labels->size()) + " of " + std::to_string(copies) + " copies, more than the " +
                          std::to_string(kMaxBatchLabels) + " labels a job prints.");
    return false;
  }
  return true;
}

// One label drawn on the job's tape as a page.
bool PrintLabel(LabelJob* label_job, const DesignDocument& document) {
  labelimaging::DrawnLabel label;
  std::string message;
  if (DrawDesign(document, *label_job->tape(), &label, &message) != labelimaging::DesignError::kNone) {
    label_job->Fail(PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, message.c_str());
    return false;
  }
  if (!label_job->StartPage(static_cast<unsigned>(label.dots), static_cast<unsigned>(label.lines))) return false;
  const int dots = std::min(label.dots, label_job->dots());
  for (int y = 0; y < label_job->lines(); ++y) {
    const uint8_t* row = label.rows.data() + static_cast<size_t>(y) * static_cast<size_t>(label.dots);
    std::copy(row, row + dots, label_job->DarknessRow(static_cast<unsigned>(y)));
  }
  return label_job->EndPage();
}

}  // namespace

void AddDesignFilter(pappl_system_t* system) {
  papplSystemAddMIMEFilter(system, kDesignFormat, "image/pwg-raster", PrintDesign, nullptr);
}

bool PrintDesign(pappl_job_t* job, pappl_device_t* device, void*) {
  const char* filename = papplJobGetFilename(job);
  if (filename == nullptr) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The job has no document.");
    return false;
  }
  std::string text;
  if (!ReadDocument(job, filename, &text)) return false;
  DesignDocument document;
  const DesignParse parsed = ParseDesign(text, &document);
  if (parsed != DesignParse::kOk) {
    FailDocument(job, ParseText(parsed));
    return false;
  }
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  if (options == nullptr) return false;
  if (document.copies > 0) options->copies = document.copies;
  // The table is read and filled before a sheet goes out.
  std::vector<BatchLabel> labels;
  if (!LabelsOf(job, document, options->copies, &labels)) {
    papplJobDeletePrintOptions(options);
    return false;
  }
  labelimaging::Cutting cutting = labelimaging::Cutting::kAutoCut;
  const bool own_cutting = DesignCutting(document.choices.cut, &cutting);
  std::unique_ptr<LabelJob> label_job = LabelJob::Start(job, options, device, own_cutting ? &cutting : nullptr);
  papplJobDeletePrintOptions(options);
  if (!label_job) return false;
  // Drawn on the tape the job prints on, as it is loaded now.
  for (const BatchLabel& label : labels) {
    if (!PrintLabel(label_job.get(), label.document)) return false;
  }
  return label_job->EndJob();
}

}  // namespace printerapp
