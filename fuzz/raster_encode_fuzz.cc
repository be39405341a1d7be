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

#include "filter/media.h"
#include "filter/raster_encode.h"
#include "fuzz/fuzz_input.h"

namespace {

using labelfilter::MediaInfo;

[[noreturn]] void Fail(const std::string& what) { fuzzkit::Fail("raster_encode_fuzz", what); }

class Collect : public labelfilter::LineSink {
 public:
  void Append(const uint8_t* pData, size_t nLength) override {
    commands.emplace_back(reinterpret_cast<const char*>(pData), nLength);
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
  uint8_t cmd[labelfilter::kLineCmdSize] = {};
  int length = in->Byte() % 136;
  if (length > labelfilter::kLineCmdSize) length = labelfilter::kLineCmdSize;
  // Few different byte values make runs likely.
  const uint8_t mask = in->Byte() | 0x01;
  cmd[0] = labelfilter::kRasterLineCmd;
  for (int i = 3; i < length; ++i) cmd[i] = in->Byte() & mask;
  if (length >= 3) {
    cmd[1] = static_cast<uint8_t>((length - 3) & 0xFF);
    cmd[2] = static_cast<uint8_t>((length - 3) >> 8);
  }
  uint8_t before[sizeof cmd];
  std::memcpy(before, cmd, sizeof cmd);
  int after = length;
  labelfilter::CompressLine(cmd, &after);
  if (length < 4 || length > 127) {
    if (after != length || std::memcmp(before, cmd, sizeof cmd) != 0) Fail("command outside the range changed");
    return;
  }
  const size_t n = static_cast<size_t>(length - 3);
  const size_t m = static_cast<size_t>(after - 3);
  if (after < 4 || m > Bound(n)) Fail("encoding longer than the bound");
  if (cmd[0] != labelfilter::kRasterLineCmd || (cmd[1] | (cmd[2] << 8)) != static_cast<int>(m)) Fail("header");
  std::vector<uint8_t> data;
  if (!Unpack(cmd + 3, m, &data)) Fail("encoding does not decode");
  if (data.size() != n || std::memcmp(data.data(), before + 3, n) != 0) Fail("line does not decode to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::ByteReader in(data, size);
  CheckCompressLine(&in);

  // The media lookup always gives a row of the table.
  const std::string name(in.Text(40));
  const labelfilter::MediaInfo* row = labelfilter::FindMedia(name.c_str(), static_cast<int16_t>(in.Word()));
  if (row < labelfilter::MediaTable || row >= labelfilter::MediaTable + labelfilter::kMediaRows) Fail("media row");

  // A built-in media row, or a made-up one with any geometry.
  const uint8_t pick = in.Byte();
  MediaInfo media{};
  if (pick < 200) {
    media = labelfilter::MediaTable[pick % labelfilter::kMediaRows];
  } else {
    media.nSegmentDots = in.Byte();
    media.nSegmentCount = 1;
    media.nLineOffset = in.Byte();
    media.nLineBytes = in.Byte() % 80;
  }
  const bool compress = in.Bool();
  labelfilter::BitmapView bitmap;
  bitmap.nWidth = 1 + in.Byte() % 160;
  bitmap.nHeight = in.Byte() % 40;
  bitmap.nRowBytes = (bitmap.nWidth + 7) / 8 + in.Byte() % 3;
  const int lineCount = in.Byte() % 48;
  std::vector<uint8_t> bits(static_cast<size_t>(bitmap.nRowBytes) * bitmap.nHeight + 1);
  for (uint8_t& b : bits) b = in.Byte();
  bitmap.pBits = bits.data();

  Collect sink;
  labelfilter::EncodeRasterLines(bitmap, lineCount, media, compress, &sink);
  if (media.nSegmentCount == 0) {
    if (!sink.commands.empty()) Fail("a row without segments sent lines");
    return 0;
  }
  if (sink.commands.size() != static_cast<size_t>(lineCount)) Fail("not one command per line");

  const int lineBytes = media.nLineBytes < labelfilter::kMaxLineBytes ? media.nLineBytes : labelfilter::kMaxLineBytes;
  std::vector<uint8_t> want(static_cast<size_t>(lineBytes) + 1), got;
  for (int y = 0; y < lineCount; ++y) {
    std::fill(want.begin(), want.end(), 0);
    if (y < bitmap.nHeight) {
      const uint8_t* row = bitmap.pBits + static_cast<size_t>(y) * bitmap.nRowBytes;
      for (int x = 0; x < media.nSegmentDots && x < bitmap.nWidth; ++x) {
        const int d = media.nLineOffset + x;
        if (d >= lineBytes * 8) break;
        if (row[x / 8] & (0x80 >> (x % 8))) want[d / 8] |= static_cast<uint8_t>(0x80 >> (d % 8));
      }
    }
    // Blank is judged on whole 16-bit words, as the printer family does.
    bool blank = true;
    for (int i = 0; i < lineBytes / 2 * 2; ++i) blank = blank && want[i] == 0;

    const std::string& c = sink.commands[y];
    const auto* p = reinterpret_cast<const uint8_t*>(c.data());
    if (blank) {
      if (c.size() != 1 || p[0] != labelfilter::kBlankLineCmd) Fail("blank line not sent as Z");
      continue;
    }
    if (c.size() < 3 || p[0] != labelfilter::kRasterLineCmd) Fail("line command without G");
    const size_t n = p[1] | (p[2] << 8);
    if (c.size() != 3 + n) Fail("length field differs from the command");
    if (compress) {
      if (n > Bound(static_cast<size_t>(lineBytes))) Fail("compressed line longer than the bound");
      if (lineBytes == 16 && n > 24) Fail("16-byte line compressed beyond 24 bytes");
      if (!Unpack(p + 3, n, &got)) Fail("compressed line does not decode");
    } else {
      got.assign(p + 3, p + 3 + n);
    }
    if (got.size() != static_cast<size_t>(lineBytes) || std::memcmp(got.data(), want.data(), got.size()) != 0) {
      Fail("line does not decode to the bitmap row");
    }
  }
  return 0;
}
