// PWG raster pages of drawn labels, written by libcups into memory: the
// document goes with its length, which PAPPL needs to find its end.
#include "labelprint/pwg_document.h"

#include <cups/raster.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "imaging/media_sizes.h"
#include "labelprint/printer_stream.h"

namespace labelprint {
namespace {

// libcups calls this for each chunk it writes, with the document string as `context`. Returning
// the full length reports the chunk as written; a smaller count would count as a failed write.
ssize_t AppendBytes(void* context, unsigned char* buffer, size_t length) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(buffer), length);
  return static_cast<ssize_t>(length);
}

// One label as a page: `scale` pixels a dot each way, the dots centred
// across the page.
bool WritePage(cups_raster_t* raster, const labelimaging::Tape& tape, const labelimaging::DrawnLabel& label,
               const PwgFormat& format, std::string* detail) {
  // Exact, because MakePwgDocument has refused a dpi that is not a multiple of 180: 360 gives 2.
  const int scale = format.dpi / labelimaging::kResolutionDpi;
  const std::optional<labelimaging::MediaSize> size =
      labelimaging::MediaSizeOf(tape.name, labelimaging::HundredthsForDots(label.lines));
  if (!size) {
    *detail = std::string("the tape ") + tape.name + " has no media size";
    return false;
  }
  // `media` only borrows the characters of `size->pwg_name`, so `size` has to outlive the header's
  // setup. Width and length are in hundredths of a millimetre.
  pwg_media_t media{size->pwg_name.c_str(), nullptr, nullptr, size->width, size->length};
  cups_page_header2_t header;
  if (!cupsRasterInitPWGHeader(&header, &media, format.one_bit ? "black_1" : "sgray_8", format.dpi, format.dpi,
                               "one-sided", nullptr)) {
    *detail = std::string("no PWG raster page header: ") + cupsLastErrorString();
    return false;
  }
  // The height worked out from hundredths of a millimetre can be rounded, so it is replaced by the
  // number of rows the loop below writes: 90 lines at 360 dpi are 180.
  header.cupsHeight = static_cast<unsigned>(label.lines * scale);
  // Counting in whole dots puts the label at the same place at each resolution: 18 mm is 127
  // pixels at 180 dpi and 255 at 360, and both make 127 dots.
  const int page_dots = static_cast<int>(header.cupsWidth) / scale;
  const int offset = (page_dots - label.dots) / 2;
  if (offset < 0 || !cupsRasterWriteHeader2(raster, &header)) {
    *detail = "a PWG raster page header could not be written";
    return false;
  }
  std::vector<uint8_t> line(header.cupsBytesPerLine);
  for (int y = 0; y < label.lines; ++y) {
    const uint8_t* row = label.rows.data() + static_cast<size_t>(y) * static_cast<size_t>(label.dots);
    // White is 0 in black_1 and 255 in sgray_8. The line is refilled for each row, since the 1-bit
    // branch only sets bits and would keep the previous row's.
    std::fill(line.begin(), line.end(), format.one_bit ? 0x00 : 0xFF);
    for (int x = 0; x < label.dots; ++x) {
      for (int k = 0; k < scale; ++k) {
        const int pixel = (offset + x) * scale + k;
        if (format.one_bit) {
          // The leftmost pixel is the highest bit: pixel 10 sets 0x20 in byte 1.
          if (row[x] >= 128) line[static_cast<size_t>(pixel / 8)] |= static_cast<uint8_t>(0x80 >> (pixel % 8));
        } else {
          // Rows hold ink, 0 for blank, while sgray_8 holds brightness, so the value is turned
          // round.
          line[static_cast<size_t>(pixel)] = static_cast<uint8_t>(255 - row[x]);
        }
      }
    }
    for (int k = 0; k < scale; ++k) {
      if (cupsRasterWritePixels(raster, line.data(), header.cupsBytesPerLine) != header.cupsBytesPerLine) {
        *detail = "a PWG raster line could not be written";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool MakePwgDocument(const LabelBatch& batch, const PwgFormat& format, int repeats, std::string* document,
                     std::string* detail) {
  // This comes first because WritePage relies on it: a tape that is not null, and rows of exactly
  // dots times lines bytes.
  if (!LabelsFitTape(batch, detail)) return false;
  if (format.apple && format.one_bit) {
    *detail = "Apple raster has no pages of 1 bit a pixel";
    return false;
  }
  // The lower bound also catches 0, which the remainder test alone would let through.
  if (format.dpi < labelimaging::kResolutionDpi || format.dpi % labelimaging::kResolutionDpi != 0) {
    *detail = "labels are sent at a multiple of 180 dpi, not " + std::to_string(format.dpi);
    return false;
  }
  document->clear();
  cups_raster_t* raster = cupsRasterOpenIO(AppendBytes, document, format.apple ? CUPS_RASTER_WRITE_APPLE : CUPS_RASTER_WRITE_PWG);
  if (raster == nullptr) {
    *detail = std::string("no raster stream: ") + cupsLastErrorString();
    return false;
  }
  bool written = true;
  // Repeats go set by set, so labels A and B come out as A B A B.
  for (int copy = 0; written && copy < repeats; ++copy) {
    for (const labelimaging::DrawnLabel& label : batch.labels) {
      written = WritePage(raster, *batch.tape, label, format, detail);
      if (!written) break;
    }
  }
  // A failed page gets here too, so the stream is freed either way. The document may then hold
  // only some of the pages and is of use only when the result is true.
  cupsRasterClose(raster);
  return written;
}

}  // namespace labelprint
