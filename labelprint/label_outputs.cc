// The outputs built in memory, so that nothing is written before every
// label is known to be good.
#include "labelprint/label_outputs.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdlib>

#include "imaging/sheet_png.h"
#include "imaging/stream_decoder.h"

namespace labelprint {
namespace {

// Appends to a string it does not own, which must outlive the job writing to it. Write has no
// failure to report.
struct StringSink final : labelimaging::ByteSink {
  std::string* bytes;
  explicit StringSink(std::string* out) : bytes(out) {}
  bool Write(const uint8_t* data, size_t size) override {
    bytes->append(reinterpret_cast<const char*>(data), size);
    return true;
  }
};

// cairo calls this repeatedly, also while the surface is being finished, so the string must live
// until then.
cairo_status_t AppendPdf(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// One dot at 180 dpi is 0.4 pt, so 90 lines make a page 36 pt long.
constexpr double kPointsPerDot = 72.0 / 180.0;
constexpr double kPointsPerMm = 72.0 / 25.4;

}  // namespace

// Stops at the first label the job does not take. The stream may then hold part of a job, so it is
// of use only after kOk.
labelimaging::JobResult BuildJobStream(const labelimaging::JobSettings& settings,
                                       const std::vector<labelimaging::DrawnLabel>& labels, std::string* stream) {
  StringSink sink(stream);
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  labelimaging::PrintJob job(settings, &sink, tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
  for (const labelimaging::DrawnLabel& label : labels) {
    const labelimaging::JobResult result = job.AddPage(label.rows.data(), label.lines);
    if (result != labelimaging::JobResult::kOk) return result;
  }
  return job.EndJob();
}

// The pictures come from decoding the finished stream, so they show what it prints rather than
// what was drawn. After a failure, `pictures` keeps the sheets encoded before it.
bool PicturesOfStream(const std::string& stream, const std::string& path,
                      std::vector<std::pair<std::string, std::string>>* pictures, std::string* detail) {
  const labelimaging::DecodedStream decoded = labelimaging::DecodeStream(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
  if (!decoded.ok()) {
    *detail = labelimaging::FormatDecodeError(decoded.error);
    return false;
  }
  std::string stem = path;
  // With three sheets, "a.png" gives a-1.png, a-2.png and a-3.png; a single sheet keeps the path
  // exactly as given.
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0) stem.resize(stem.size() - 4);
  for (size_t i = 0; i < decoded.sheets.size(); ++i) {
    std::string png;
    const labelimaging::PictureError error =
        labelimaging::EncodePng(decoded.sheets[i], labelimaging::PictureOptions{}, &png);
    if (error != labelimaging::PictureError::kNone) {
      *detail = labelimaging::PictureErrorText(error);
      return false;
    }
    pictures->emplace_back(decoded.sheets.size() == 1 ? path : stem + "-" + std::to_string(i + 1) + ".png",
                           std::move(png));
  }
  return true;
}

bool PdfOfLabels(const labelimaging::Tape& tape, const std::vector<labelimaging::DrawnLabel>& labels,
                 std::string* pdf) {
  const double width_pt = tape.sold_width_mm * kPointsPerMm;
  // The length of 72 is a placeholder; each label sets its own page size before anything is drawn
  // on the page.
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(AppendPdf, pdf, 72, width_pt);
  cairo_t* cr = cairo_create(surface);
  bool drawn = true;
  for (const labelimaging::DrawnLabel& label : labels) {
    cairo_pdf_surface_set_size(surface, label.lines * kPointsPerDot, width_pt);
    // The view: x along the tape, y across from the lowest printable dot,
    // the printable dots centred on the tape's width.
    cairo_surface_t* dots = cairo_image_surface_create(CAIRO_FORMAT_A8, label.lines, label.dots);
    if (cairo_surface_status(dots) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(dots);
      drawn = false;
      // Leaves the loop rather than the function, so that the context and surface are still
      // released below.
      break;
    }
    cairo_surface_flush(dots);
    uint8_t* data = cairo_image_surface_get_data(dots);
    // cairo pads rows to a multiple of 4 bytes: 90 lines take 92 bytes a row.
    const int stride = cairo_image_surface_get_stride(dots);
    for (int y = 0; y < label.dots; ++y) {
      for (int x = 0; x < label.lines; ++x) {
        // Rows hold one line after another, lowest dot first, while the image runs from the top
        // down. With 128 dots, x = 2 and y = 0 reads index 2 * 128 + 127 = 383.
        data[static_cast<size_t>(y) * stride + x] =
            label.rows[static_cast<size_t>(x) * label.dots + (label.dots - 1 - y)];
      }
    }
    cairo_surface_mark_dirty(dots);
    cairo_save(cr);
    // Moved before scaling, as the offset is in points: 128 dots (51.2 pt) on 24 mm (68.03 pt)
    // leave about 8.4 pt on either side.
    cairo_translate(cr, 0, (width_pt - label.dots * kPointsPerDot) / 2);
    cairo_scale(cr, kPointsPerDot, kPointsPerDot);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(dots);
    // Keeps the dots' edges hard when a viewer enlarges the page, instead of blending neighbours.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_mask(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
    cairo_surface_destroy(dots);
    cairo_show_page(cr);
  }
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  // Finishing writes out the rest of the PDF, so the surface's status is read only afterwards.
  cairo_surface_finish(surface);
  const bool finished = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  // No labels is a failure too. On false, `pdf` may hold an incomplete document.
  return drawn && ok && finished && !labels.empty();
}

}  // namespace labelprint
