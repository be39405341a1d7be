// Fuzzes the raster line encoder. Every line command the encoder sends for a
// bitmap is decoded again by a PackBits decoder written here: it must give
// back exactly the line the dot placement rules make of the bitmap row, and
// its compressed length must stay within the bound. Single commands go
// through CompressLine directly as well, with any length.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/raster_encode.h"
#include "imaging/tapes.h"
#include "fuzz/fuzz_input.h"

namespace {


[[noreturn]] void Fail(const std::string& what) { fuzzkit::Fail("raster_encode_fuzz", what); }

class Collect : public labelimaging::ByteSink {
 public:
  bool Write(const uint8_t* data, size_t length) override {
    commands.emplace_back(reinterpret_cast<const char*>(data), length);
    return true;
  }
  std::vector<std::string> commands;
};

// PackBits: header h 0..127 takes h + 1 literal bytes, 129..255 repeats the
// next byte 257 - h times; 128 is not produced by the encoder.
bool Unpack(const uint8_t* p, size_t n, std::vector<uint8_t>* out) {
  out->clear();
  size_t i = 0;
  while (i < n) {
    const uint8_t h = p[i++];
    if (h < 128) {
      if (n - i < static_cast<size_t>(h) + 1) return false;
      out->insert(out->end(), p + i, p + i + h + 1);
      i += h + 1;
    } else if (h > 128) {
      if (i >= n) return false;
      out->insert(out->end(), static_cast<size_t>(257 - h), p[i++]);
    } else {
      return false;
    }
  }
  return true;
}

// Longest encoding of n data bytes: a one-byte literal before a two-byte
// repeat costs one byte extra per three, and the end at most two.
size_t Bound(size_t n) { return n + n / 3 + 2; }

void CheckCompressLine(fuzzkit::ByteReader* in) {
  uint8_t cmd[labelimaging::kLineCmdSize] = {};
  int length = in->Byte() % 136;
  if (length > labelimaging::kLineCmdSize) length = labelimaging::kLineCmdSize;
  // Few different byte values make runs likely.
  const uint8_t mask = in->Byte() | 0x01;
  cmd[0] = labelimaging::kRasterLineCmd;
  for (int i = 3; i < length; ++i) cmd[i] = in->Byte() & mask;
  if (length >= 3) {
    cmd[1] = static_cast<uint8_t>((length - 3) & 0xFF);
    cmd[2] = static_cast<uint8_t>((length - 3) >> 8);
  }
  uint8_t before[sizeof cmd];
  std::memcpy(before, cmd, sizeof cmd);
  int after = length;
  labelimaging::CompressLine(cmd, &after);
  if (length < 4 || length > 127) {
    if (after != length || std::memcmp(before, cmd, sizeof cmd) != 0) Fail("command outside the range changed");
    return;
  }
  const size_t n = static_cast<size_t>(length - 3);
  const size_t m = static_cast<size_t>(after - 3);
  if (after < 4 || m > Bound(n)) Fail("encoding longer than the bound");
  if (cmd[0] != labelimaging::kRasterLineCmd || (cmd[1] | (cmd[2] << 8)) != static_cast<int>(m)) Fail("header");
  std::vector<uint8_t> data;
  if (!Unpack(cmd + 3, m, &data)) Fail("encoding does not decode");
  if (data.size() != n || std::memcmp(data.data(), before + 3, n) != 0) Fail("line does not decode to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::ByteReader in(data, size);
  CheckCompressLine(&in);

  // The tape lookup always gives a tape of the table (or the one without dots).
  const std::string name(in.Text(40));
  const labelimaging::Tape* row = labelimaging::FindTapeForPage(name.c_str(), static_cast<int16_t>(in.Word()));
  const auto tapes = labelimaging::Tapes();
  if (row != &labelimaging::kNoTape && (row < tapes.data() || row >= tapes.data() + tapes.size())) Fail("tape");

  // A tape's layout, or a made-up one with any geometry.
  const uint8_t pick = in.Byte();
  labelimaging::LineLayout media;
  if (pick < 200) {
    const size_t k = pick % (tapes.size() + 1);
    media = labelimaging::LayoutOf(k < tapes.size() ? tapes[k] : labelimaging::kNoTape);
  } else {
    media.printable_dots = in.Byte();
    media.first_dot = in.Byte();
    media.line_bytes = in.Byte() % 80;
  }
  const bool compress = in.Bool();
  labelimaging::BitmapView bitmap;
  bitmap.width = 1 + in.Byte() % 160;
  bitmap.height = in.Byte() % 40;
  bitmap.row_bytes = (bitmap.width + 7) / 8 + in.Byte() % 3;
  const int line_count = in.Byte() % 48;
  std::vector<uint8_t> bits(static_cast<size_t>(bitmap.row_bytes) * bitmap.height + 1);
  for (uint8_t& b : bits) b = in.Byte();
  bitmap.bits = bits.data();

  Collect sink;
  labelimaging::EncodeRasterLines(bitmap, line_count, media, compress, &sink);
  if (media.line_bytes == 0) {
    if (!sink.commands.empty()) Fail("a layout without line bytes sent lines");
    return 0;
  }
  if (sink.commands.size() != static_cast<size_t>(line_count)) Fail("not one command per line");

  const int line_bytes =
      media.line_bytes < labelimaging::kMaxLineBytes ? media.line_bytes : labelimaging::kMaxLineBytes;
  std::vector<uint8_t> want(static_cast<size_t>(line_bytes) + 1), got;
  for (int y = 0; y < line_count; ++y) {
    std::fill(want.begin(), want.end(), 0);
    if (y < bitmap.height) {
      const uint8_t* row = bitmap.bits + static_cast<size_t>(y) * bitmap.row_bytes;
      for (int x = 0; x < media.printable_dots && x < bitmap.width; ++x) {
        const int d = media.first_dot + x;
        if (d >= line_bytes * 8) break;
        if (row[x / 8] & (0x80 >> (x % 8))) want[d / 8] |= static_cast<uint8_t>(0x80 >> (d % 8));
      }
    }
    // Blank is judged on whole 16-bit words, as the printer family does.
    bool blank = true;
    for (int i = 0; i < line_bytes / 2 * 2; ++i) blank = blank && want[i] == 0;

    const std::string& c = sink.commands[y];
    const auto* p = reinterpret_cast<const uint8_t*>(c.data());
    if (blank) {
      if (c.size() != 1 || p[0] != labelimaging::kBlankLineCmd) Fail("blank line not sent as Z");
      continue;
    }
    if (c.size() < 3 || p[0] != labelimaging::kRasterLineCmd) Fail("line command without G");
    const size_t n = p[1] | (p[2] << 8);
    if (c.size() != 3 + n) Fail("length field differs from the command");
    if (compress) {
      if (n > Bound(static_cast<size_t>(line_bytes))) Fail("compressed line longer than the bound");
      if (line_bytes == 16 && n > 24) Fail("16-byte line compressed beyond 24 bytes");
      if (!Unpack(p + 3, n, &got)) Fail("compressed line does not decode");
    } else {
      got.assign(p + 3, p + 3 + n);
    }
    if (got.size() != static_cast<size_t>(line_bytes) || std::memcmp(got.data(), want.data(), got.size()) != 0) {
      Fail("line does not decode to the bitmap row");
    }
  }
  return 0;
}
