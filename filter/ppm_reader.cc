// Reading raw PPM page headers and pixels.
#include "filter/ppm_reader.h"

#include <cstring>

#include "common/debug_log.h"
#include "common/line_text.h"
#include "imaging/darkness.h"
#include "imaging/pnm_header.h"

namespace labelfilter {

// Splits a page stream into headers and darkness values, both taken from one InputStream, so a
// header has to be read before its pixels and all of those before the next header. The header's
// numbers are only logged; callers get a verdict and bring their own pixel count.
PpmHeader ReadPpmHeader(InputStream* in, int page_index) {
  labelimaging::PnmTokenReader reader(labelimaging::StrictPnmRules(kPpmTokenMax));
  int token_index = 0;
  bool read_any = false;
  int numbers[3] = {0, 0, 0};

  for (;;) {
    int c = in->GetChar();
    // End of input before the first byte is a normal end of pages; after it, a broken header.
    if (c < 0) return read_any ? PpmHeader::kMalformed : PpmHeader::kNoMorePages;
    read_any = true;
    const labelimaging::PnmTokenReader::Event event = reader.Take(static_cast<unsigned char>(c));
    if (event == labelimaging::PnmTokenReader::Event::kMalformed) return PpmHeader::kMalformed;
    if (event != labelimaging::PnmTokenReader::Event::kToken) continue;
    // Read as C strings: a NUL byte ends a token.
    const char* token = reader.token().c_str();
    if (token_index == 0) {
      // A wrong first token after page 0 ends the pages quietly; on page 0 it is an error.
      if (std::strcmp(token, "P6") != 0) return page_index > 0 ? PpmHeader::kNoMorePages : PpmHeader::kMalformed;
    } else {
      numbers[token_index - 1] = tzstore::ParseDecimal(token);
      if (token_index == 3) {
        tzstore::DebugTrace("PPM Header:width(%d) length(%d) maxColor(%d)\n", numbers[0], numbers[1], numbers[2]);
        return PpmHeader::kPage;
      }
    }
    ++token_index;
  }
}

size_t ReadGrayPixelsPartial(InputStream* in, uint8_t* dest, size_t pixels) {
  const labelimaging::DarknessWeights& w = labelimaging::DarknessTables();
  size_t done = 0;
  while (done < pixels) {
    if (in->available() < 3 && !in->Refill()) break;
    if (in->available() < 3) continue;  // a partial pixel: read on
    size_t count = in->available() / 3;
    // The cap leaves the bytes of the next header in the stream.
    if (count > pixels - done) count = pixels - done;
    const uint8_t* src = in->data();
    uint8_t* dst = dest + done;
    for (size_t i = 0; i < count; ++i) dst[i] = labelimaging::DarknessAt(w, src + 3 * i);
    in->Consume(3 * count);
    done += count;
  }
  return done;
}

long ReadGrayPixels(InputStream* in, uint8_t* dest, size_t pixels) {
  if (pixels == 0) return 0;
  size_t got = ReadGrayPixelsPartial(in, dest, pixels);
  // A short read gives -1, though dest already holds the pixels converted so far.
  return got == pixels ? static_cast<long>(pixels) : -1;
}

}  // namespace labelfilter
