// The printer's job stream of a batch, held in memory until it is sent:
// a label job is a few kilobytes a label, and a queue takes a document
// whose length is known.
#include "labelprint/printer_stream.h"

#include <cstdlib>

#include "imaging/label_job.h"

namespace labelprint {
namespace {

class StringSink : public labelimaging::ByteSink {
 public:
  explicit StringSink(std::string* bytes) : bytes_(bytes) {}
  bool Write(const uint8_t* data, size_t size) override {
    bytes_->append(reinterpret_cast<const char*>(data), size);
    return true;
  }

 private:
  std::string* bytes_;
};

// Where collated copies keep the document: a file without a name, so any
// directory the user may write will do.
std::string TempDir() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

bool LabelsFitTape(const LabelBatch& batch, std::string* detail) {
  if (batch.tape == nullptr) {
    *detail = "no tape was given for the labels";
    return false;
  }
  if (batch.labels.empty()) {
    *detail = "there is no label to print";
    return false;
  }
  for (size_t i = 0; i < batch.labels.size(); ++i) {
    const labelimaging::DrawnLabel& label = batch.labels[i];
    if (label.dots != batch.tape->printable_dots || label.lines <= 0 ||
        label.rows.size() != static_cast<size_t>(label.dots) * static_cast<size_t>(label.lines)) {
      *detail = "label " + std::to_string(i + 1) + " is not drawn for " + batch.tape->name;
      return false;
    }
  }
  return true;
}

bool MakePrinterStream(const LabelBatch& batch, std::string* stream, std::string* detail) {
  if (!LabelsFitTape(batch, detail)) return false;
  labelimaging::JobSettings settings;
  settings.sheet.tape = batch.tape;
  settings.sheet.cutting = batch.cutting;
  settings.copies = batch.copies < 1 ? 1 : batch.copies;
  settings.collate = true;
  stream->clear();
  StringSink sink(stream);
  labelimaging::PrintJob job(settings, &sink, TempDir());
  labelimaging::JobResult result = labelimaging::JobResult::kOk;
  for (const labelimaging::DrawnLabel& label : batch.labels) {
    result = job.AddPage(label.rows.data(), label.lines);
    if (result != labelimaging::JobResult::kOk) break;
  }
  if (result == labelimaging::JobResult::kOk) result = job.EndJob();
  if (result != labelimaging::JobResult::kOk) {
    *detail = std::string("the job could not be made: ") + labelimaging::JobResultText(result);
    return false;
  }
  return true;
}

}  // namespace labelprint
