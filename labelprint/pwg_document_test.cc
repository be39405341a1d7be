// The PWG and Apple raster documents read back by libcups: a page per label and
// copy, as wide as the tape as sold at the resolution asked, the label's
// pixels centred on it.
#include "labelprint/pwg_document.h"

#include <cups/raster.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/block_label.h"

namespace labelprint {
namespace {

// A read position in a document held elsewhere; `at` stays at or below the document's size.
struct Reader {
  const std::string* bytes;
  size_t at = 0;
};

// Hands out at most what is left, then 0. That end of data is what makes cupsRasterReadHeader2
// fail after the last page and ends the page loop.
ssize_t ReadBytes(void* context, unsigned char* buffer, size_t length) {
  auto* reader = static_cast<Reader*>(context);
  const size_t n = std::min(length, reader->bytes->size() - reader->at);
  std::memcpy(buffer, reader->bytes->data() + reader->at, n);
  reader->at += n;
  return static_cast<ssize_t>(n);
}

TEST(PwgDocument, PagesReadBackAsTheLabelsAtEachFormat) {
  const labelimaging::Tape& tape = *labelimaging::FindTape("tzS18mm");
  LabelBatch batch;
  batch.tape = &tape;
  // The two labels differ, so pages written in the wrong order show up as wrong pixels.
  batch.labels.push_back(testutil::BlockLabel(tape, 90, {{10, 30, 3, 20}}));
  batch.labels.push_back(testutil::BlockLabel(tape, 140, {{100, 40, 50, 7}}));
  struct Case {
    PwgFormat format;
    int repeats;
  };
  // Both resolutions for grey, 1-bit and Apple pages, with one case repeated to check the order of
  // copies. Apple raster with 1 bit is left out because MakePwgDocument refuses it.
  const Case cases[] = {{{180, false, false}, 1}, {{360, false, false}, 2}, {{180, true, false}, 1},
                        {{360, true, false}, 1},  {{180, false, true}, 1},  {{360, false, true}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format.dpi) + (c.format.one_bit ? " dpi black_1" : " dpi sgray_8") +
                 (c.format.apple ? " Apple raster" : " PWG raster"));
    std::string document, detail;
    ASSERT_TRUE(MakePwgDocument(batch, c.format, c.repeats, &document, &detail)) << detail;
    // The first four bytes tell the two formats apart before libcups reads them.
    ASSERT_EQ(document.substr(0, 4), c.format.apple ? "UNIR" : "RaS2");
    // The reader points into `document`, which therefore has to stay unchanged until the raster is
    // closed.
    Reader reader{&document};
    cups_raster_t* raster = cupsRasterOpenIO(ReadBytes, &reader, CUPS_RASTER_READ);
    ASSERT_NE(raster, nullptr);
    const int scale = c.format.dpi / 180;
    cups_page_header2_t header;
    int pages = 0;
    while (cupsRasterReadHeader2(raster, &header)) {
      // The remainder follows the set-by-set order: with 2 repeats, pages 0 to 3 are labels 0, 1,
      // 0, 1.
      const labelimaging::DrawnLabel& label = batch.labels[static_cast<size_t>(pages) % batch.labels.size()];
      ++pages;
      // 18 mm at the resolution, rounded down, as PWG sizes them.
      EXPECT_EQ(header.cupsWidth, static_cast<unsigned>(1800 * c.format.dpi / 2540));
      EXPECT_EQ(header.cupsHeight, static_cast<unsigned>(label.lines * scale));
      EXPECT_EQ(header.HWResolution[0], static_cast<unsigned>(c.format.dpi));
      EXPECT_EQ(header.cupsBitsPerPixel, c.format.one_bit ? 1u : 8u);
      // Worked out from the header as read back, in whole dots, as WritePage does it.
      const int offset = (static_cast<int>(header.cupsWidth) / scale - label.dots) / 2;
      std::vector<uint8_t> line(header.cupsBytesPerLine);
      int wrong = 0;
      for (unsigned y = 0; y < header.cupsHeight; ++y) {
        ASSERT_EQ(cupsRasterReadPixels(raster, line.data(), header.cupsBytesPerLine), header.cupsBytesPerLine);
        for (unsigned x = 0; x < header.cupsWidth; ++x) {
          // Negative in the left margin and at least `label.dots` in the right one; both must be
          // white. At scale 2, pixels 0 and 1 belong to the same dot.
          const int column = static_cast<int>(x) / scale - offset;
          const bool black = column >= 0 && column < label.dots &&
                             label.rows[(y / scale) * static_cast<size_t>(label.dots) + static_cast<size_t>(column)] != 0;
          // For 1-bit pages, pixel 10 is byte 1 shifted right by 5.
          const bool dark = c.format.one_bit ? (line[x / 8] >> (7 - x % 8)) & 1 : line[x] == 0;
          // White is tested apart from dark, so that a grey pixel in a blank place counts as wrong
          // instead of passing as not black.
          const bool white = c.format.one_bit ? !dark : line[x] == 255;
          if (dark != black || white == black) ++wrong;
        }
      }
      // Counted over the page, so a shifted label gives one failure and not one for each pixel.
      EXPECT_EQ(wrong, 0) << "page " << pages;
    }
    cupsRasterClose(raster);
    // Without this, a document that ends early would pass, since the loop checks only the pages it
    // finds.
    EXPECT_EQ(pages, 2 * c.repeats);
  }
}

}  // namespace
}  // namespace labelprint
