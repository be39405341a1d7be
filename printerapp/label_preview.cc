// The preview of a design: drawn, printed into memory, decoded, pictured.
#include "printerapp/label_preview.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/sheet_png.h"
#include "imaging/stream_decoder.h"
#include "printerapp/design_drawing.h"
#include "printerapp/label_pages.h"
#include "printerapp/raster_job.h"

namespace printerapp {
namespace {

// The printer's bytes kept in memory.
class MemorySink final : public labelimaging::ByteSink {
 public:
  // Appends, so the sheets of several writes form one stream, and it reports success each time, as
  // memory has no device to fail.
  bool Write(const uint8_t* data, size_t size) override {
    bytes_.insert(bytes_.end(), data, data + size);
    return true;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

PreviewResult DrawPreview(pappl_printer_t* printer, const DesignDocument& document, std::string* png,
                          std::string* message) {
  // LoadedTape asks for somewhere to put the item, but the preview uses the tape alone.
  std::string item;
  const labelimaging::Tape* tape = LoadedTape(printer, &item);
  if (tape == nullptr) {
    *message = "The printer has none of its tapes loaded.";
    return PreviewResult::kNoTape;
  }
  labelimaging::DrawnLabel label;
  if (DrawDesign(document, *tape, &label, message) != labelimaging::DesignError::kNone) {
    return PreviewResult::kNotDrawn;
  }
  // Both tests guard the steps below. StartPage sizes its buffer from the line count and relies on
  // the caller to have bounded it, and the row copy needs the drawing to be exactly as wide as the
  // tape's printable dots.
  if (label.dots != tape->printable_dots || label.lines > MaxPageLines()) {
    *message = "The label does not fit: it is longer than the longest label.";
    return PreviewResult::kNotDrawn;
  }
  // The job's own path: the page trimmed as trim-tape asks, the sheet as
  // the printer's settings make it. One copy needs no kept document.
  JobOptions options = PrinterJobOptions(printer);
  MemorySink sink;
  // A preview is made in one go, so its cancel callback answers false throughout.
  LabelPages pages(options, &sink, [] { return false; }, papplGetTempDir());
  PagesResult result = pages.StartPage(tape, label.lines);
  if (result == PagesResult::kOk) {
    // Row by row, since both buffers are laid out with the same width after the test above.
    for (int y = 0; y < label.lines; ++y) {
      const uint8_t* row = label.rows.data() + static_cast<size_t>(y) * static_cast<size_t>(label.dots);
      std::copy(row, row + label.dots, pages.Row(y));
    }
    result = pages.EndPage();
  }
  // Needed even for a single page: the job holds its last sheet until it knows that no other
  // follows, so without this call the sink would still be empty.
  if (result == PagesResult::kOk) result = pages.EndJob();
  if (result != PagesResult::kOk) {
    *message = std::string("The preview could not be made: ") + PagesResultText(result) + ".";
    return PreviewResult::kFailed;
  }
  // The span only borrows the sink's bytes, so the sink must stay alive and unchanged while they
  // are decoded.
  const labelimaging::DecodedStream decoded = labelimaging::DecodeStream(std::span<const uint8_t>(sink.bytes()));
  // The sheet list is tested as well as the status, because front() on an empty list is undefined.
  if (!decoded.ok() || decoded.sheets.empty()) {
    *message = "The preview could not be made: the printer's bytes hold no label.";
    return PreviewResult::kFailed;
  }
  // One page in one copy makes one sheet, so the first sheet is the whole label. The picture shows
  // what the printer would be sent, after trimming and halftoning, and not the drawing itself.
  const labelimaging::PictureError picture =
      labelimaging::EncodePng(decoded.sheets.front(), labelimaging::PictureOptions{}, png);
  if (picture != labelimaging::PictureError::kNone) {
    *message = std::string("The preview could not be made: ") + labelimaging::PictureErrorText(picture) + ".";
    return PreviewResult::kFailed;
  }
  return PreviewResult::kOk;
}

}  // namespace printerapp
