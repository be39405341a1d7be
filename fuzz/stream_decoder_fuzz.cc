// Fuzzes the preview tool's stream decoder. Any bytes: the decoder must stay
// inside them and give consistent sheets or a located error. Generated jobs:
// sheets whose lines the filter's encoder wrote must decode without error to
// exactly those lines, whatever the settings; the same job with one byte
// changed must still be handled without harm.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "imaging/raster_encode.h"
#include "fuzz/fuzz_input.h"
#include "tests/job_stream_maker.h"
#include "imaging/stream_decoder.h"

namespace {

using testutil::Line;

[[noreturn]] void Fail(const std::string& what) { fuzzkit::Fail("stream_decoder_fuzz", what); }

class Collect : public labelimaging::ByteSink {
 public:
  // Commands are joined without keeping their boundaries, so the decoder has to find where each
  // line ends from the bytes alone.
  bool Write(const uint8_t* data, size_t length) override {
    text.append(reinterpret_cast<const char*>(data), length);
    return true;
  }
  std::string text;
};

// Sheets must cover the stream front to back without gaps or overlaps, whether or not decoding
// ended in an error.
void CheckConsistent(std::span<const uint8_t> bytes, const labelimaging::DecodedStream& decoded) {
  size_t end = 0;
  for (const labelimaging::Sheet& s : decoded.sheets) {
    // The order of the two tests matters: once the offset equals the previous end, which is
    // already known to lie within the stream, the subtraction cannot wrap.
    if (s.offset != end || s.size > bytes.size() - s.offset) Fail("sheet outside the stream");
    if (s.bitmap.size() != static_cast<size_t>(s.line_count) * labelimaging::kLineBytes) Fail("bitmap size");
    if (s.blank_lines > s.line_count) Fail("more blank lines than lines");
    end = s.offset + s.size;
  }
  if (decoded.ok()) {
    // Success means the sheets reach the final byte and the last one is marked as last, so an
    // empty stream has to give an error.
    if (decoded.sheets.empty() || !decoded.sheets.back().last || end != bytes.size()) Fail("ok stream incomplete");
  } else {
    // An offset equal to the size is allowed: the error may lie at the very end of the bytes.
    if (decoded.error.offset > bytes.size()) Fail("error offset beyond the stream");
    if (labelimaging::FormatDecodeError(decoded.error).empty()) Fail("empty error text");
  }
}

struct Generated {
  std::string stream;
  std::vector<std::vector<Line>> lines;  // per sheet
};

// Builds one to three sheets and, beside the encoded bytes, the lines expected from them. Those
// lines are worked out from the bitmap itself, so an encoder mistake shows up as a difference too.
Generated Generate(fuzzkit::ByteReader* in) {
  static constexpr uint8_t kAdvanced[] = {0x00, 0x08, 0x10, 0x18};
  Generated g;
  const int sheets = 1 + in->Byte() % 3;
  for (int s = 0; s < sheets; ++s) {
    // The index runs from 0 to 10, so the table must hold at least eleven tapes.
    const labelimaging::Tape& media = labelimaging::Tapes()[in->Byte() % 11];
    testutil::TestSheet sheet_plan;
    sheet_plan.kind = static_cast<uint8_t>(media.kind);
    sheet_plan.tape_mm = media.width_mm;
    sheet_plan.mode = static_cast<uint8_t>(in->Byte() & 0xC0);
    sheet_plan.advanced_mode = kAdvanced[in->Byte() % 4];
    // Gives 14 to 1800 dots, the same range the paper information fuzzer accepts for a job's
    // margin.
    sheet_plan.margin_dots = static_cast<uint16_t>(14 + in->Word() % 1787);
    sheet_plan.compress = in->Bool();

    const int width = 1 + in->Byte() % 128;
    const int height = in->Byte() % 24;
    const int row_bytes = (width + 7) / 8;
    // The spare byte keeps the buffer non-empty when the height is 0.
    std::vector<uint8_t> bits(static_cast<size_t>(row_bytes) * height + 1);
    // Sparse rows: most bytes zero so blank lines and runs both occur.
    for (uint8_t& b : bits) b = in->Byte() & in->Byte();
    labelimaging::BitmapView view{bits.data(), width, height, static_cast<size_t>(row_bytes)};
    Collect body;
    labelimaging::EncodeRasterLines(view, height, labelimaging::LayoutOf(media), sheet_plan.compress, &body);

    std::vector<Line> lines(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      // Dots past the tape's printable width are dropped, the rest shift by the tape's first dot.
      // With a first dot of 20, x = 3 lands on dot 23: byte 2, mask 0x01.
      for (int x = 0; x < width && x < media.printable_dots; ++x) {
        if (bits[static_cast<size_t>(y) * row_bytes + x / 8] & (0x80 >> (x % 8))) {
          const int d = media.first_dot + x;
          lines[y][d / 8] |= static_cast<uint8_t>(0x80 >> (d % 8));
        }
      }
    }
    // The end byte must be in the body before the count is taken, because the count covers the
    // command part, the lines and this byte.
    body.text.push_back(s + 1 == sheets ? '\x1A' : '\x0C');
    const uint32_t count = static_cast<uint32_t>(labelimaging::kCommandPartBytes + body.text.size());
    g.stream += testutil::CommandPart(sheet_plan, count) + body.text;
    g.lines.push_back(std::move(lines));
  }
  return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::ByteReader in(data, size);
  // 0 decodes the remaining input as it stands, 1 a generated job, 2 a generated job with one byte
  // changed.
  const uint8_t mode = in.Byte() % 3;
  if (mode == 0) {
    const std::string_view rest = in.Rest();
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
    CheckConsistent(bytes, labelimaging::DecodeStream(bytes));
    return 0;
  }

  Generated g = Generate(&in);
  if (mode == 2 && !g.stream.empty()) {
    const size_t at = in.Word() % g.stream.size();
    // Setting the low bit keeps the mask from being zero, so the byte really changes: an input
    // byte of 0 turns 0x0C into 0x0D.
    g.stream[at] = static_cast<char>(g.stream[at] ^ (in.Byte() | 1));
  }
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(g.stream.data()), g.stream.size());
  const labelimaging::DecodedStream decoded = labelimaging::DecodeStream(bytes);
  CheckConsistent(bytes, decoded);
  // A changed job may decode or be refused, so there are no expected lines to compare with.
  if (mode == 2) return 0;

  if (!decoded.ok()) Fail("a job the encoder wrote was refused");
  if (decoded.sheets.size() != g.lines.size()) Fail("sheet count");
  for (size_t s = 0; s < g.lines.size(); ++s) {
    const labelimaging::Sheet& sheet = decoded.sheets[s];
    if (sheet.line_count != g.lines[s].size()) Fail("line count");
    for (size_t y = 0; y < g.lines[s].size(); ++y) {
      // Row y lies inside the bitmap because the line counts match and CheckConsistent has tied
      // the bitmap's size to the line count.
      if (std::memcmp(sheet.bitmap.data() + y * labelimaging::kLineBytes, g.lines[s][y].data(),
                      labelimaging::kLineBytes) != 0) {
        Fail("decoded line differs from the encoded one");
      }
    }
  }
  return 0;
}
