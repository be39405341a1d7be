// Job stream builder for the tests, written from the wire format alone so
// that it checks the decoder rather than repeating it.
#include "tests/job_stream_maker.h"

namespace testutil {
namespace {

// Builds a job as a byte string from the bottom up: LineCommand turns one raster line into a
// command, SheetBody joins a sheet's lines, and MakeJob puts a CommandPart before each body. The
// body has to be made first, because its length goes into the byte count of the command part.
void PutLe(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

}  // namespace

std::string CommandPart(const TestSheet& sheet, uint32_t byte_count) {
  std::string out;
  PutLe(&out, 58, 4);
  PutLe(&out, byte_count, 4);
  out += std::string("\x02\x01\x00\x01", 4);
  PutLe(&out, 1, 4);
  for (char ch : std::string("LW12Ss.dll")) {
    out.push_back(ch);
    out.push_back('\0');
  }
  out.append(19, '\0');
  out.push_back(static_cast<char>(sheet.tape_mm));
  out.push_back('\x01');
  out.push_back('\0');
  // 16 + 20 + 19 + 3 = 58 bytes stand before this point, the number written first; the 23 from
  // here on make 81.
  out += std::string("\x1B\x69\x63\x84", 4);
  out.push_back(static_cast<char>(sheet.kind));
  out.push_back(static_cast<char>(sheet.tape_mm));
  out.append(2, '\0');
  out += "\x1B\x69\x4D";
  out.push_back(static_cast<char>(sheet.mode));
  out += "\x1B\x69\x4B";
  out.push_back(static_cast<char>(sheet.advanced_mode));
  out += "\x1B\x69\x64";
  PutLe(&out, sheet.margin_dots, 2);
  out.push_back('\x4D');
  out.push_back(sheet.compress ? '\x02' : '\0');
  return out;
}

std::string PackBits(std::span<const uint8_t> d) {
  std::string out;
  const size_t n = d.size();
  size_t q = 0;
  while (q < n) {
    if (q == n - 1) {
      out.push_back('\0');
      out.push_back(static_cast<char>(d[q]));
      ++q;
    } else if (d[q + 1] == d[q]) {
      size_t r = 1;
      while (q + r < n && d[q + r] == d[q]) ++r;
      // A run of 3 gets the header 254. The header fits its byte for runs of up to 128; a Line has
      // only 16 bytes.
      out.push_back(static_cast<char>(257 - r));
      out.push_back(static_cast<char>(d[q]));
      q += r;
    } else {
      // Without a later pair the literal stops before the last byte, which the first branch then
      // writes: 1 2 3 becomes 01 01 02 00 03.
      size_t end = n - 1;
      for (size_t i = q + 1; i + 1 < n; ++i) {
        if (d[i] == d[i + 1]) {
          end = i;
          break;
        }
      }
      out.push_back(static_cast<char>(end - q - 1));
      for (size_t i = q; i < end; ++i) out.push_back(static_cast<char>(d[i]));
      q = end;
    }
  }
  return out;
}

std::string LineCommand(const Line& line, bool compress) {
  bool blank = true;
  for (uint8_t b : line) blank = blank && b == 0;
  if (blank) return "Z";
  const std::string data = compress ? PackBits(line) : std::string(line.begin(), line.end());
  std::string out = "G";
  PutLe(&out, static_cast<uint32_t>(data.size()), 2);
  return out + data;
}

std::string SheetBody(const TestSheet& sheet, bool last) {
  std::string out;
  for (const Line& line : sheet.lines) out += LineCommand(line, sheet.compress);
  out.push_back(last ? '\x1A' : '\x0C');
  return out;
}

std::string MakeJob(const std::vector<TestSheet>& sheets) {
  std::string out;
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string body = SheetBody(sheets[i], i + 1 == sheets.size());
    // The count covers the command part too: a sheet of one blank line has a body of 2 bytes and a
    // count of 83.
    out += CommandPart(sheets[i], static_cast<uint32_t>(81 + body.size())) + body;
  }
  return out;
}

Line LineWithDots(std::initializer_list<int> dots) {
  Line line{};
  // Dot 0 is the top bit of byte 0; dot 10 sets 0x20 in byte 1. Dots must lie in 0 to 127.
  for (int d : dots) line[d / 8] |= static_cast<uint8_t>(0x80 >> (d % 8));
  return line;
}

// The span only borrows the string's bytes, so the string must outlive it unchanged.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace testutil
