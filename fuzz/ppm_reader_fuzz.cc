// Fuzzes the page image reader: page headers and pixels read from a stream
// of bytes, both from memory and from a descriptor through small read
// blocks. Every header result and stream position must match a plain
// reference reading of the header rules, and every darkness value the
// weighted formula.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "filter/input_stream.h"
#include "filter/ppm_reader.h"
#include "fuzz/fuzz_input.h"
#include "imaging/darkness.h"

namespace {

using labelfilter::InputStream;

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

using labelfilter::PpmHeader;

// The header rules read straight off a string: gives the result and moves
// *pos past what was consumed.
PpmHeader ReferenceHeader(std::string_view s, size_t* pos, int page) {
  std::string token;
  int index = 0;
  bool comment = false;
  bool any = false;
  for (;;) {
    if (*pos >= s.size()) return any ? PpmHeader::kMalformed : PpmHeader::kNoMorePages;
    unsigned char c = static_cast<unsigned char>(s[(*pos)++]);
    any = true;
    if (comment) {
      if (c == '\n' || c == '\r') comment = false;
      continue;
    }
    if (token.empty() && c == '#') {
      comment = true;
      continue;
    }
    if (!IsSpace(c)) {
      if (token.size() == static_cast<size_t>(labelfilter::kPpmTokenMax)) return PpmHeader::kMalformed;
      token.push_back(static_cast<char>(c));
      continue;
    }
    if (token.empty()) return PpmHeader::kMalformed;
    if (index == 0) {
      // The token buffer is a C string: a NUL byte ends the magic early.
      std::string magic = token.substr(0, token.find('\0'));
      if (magic != "P6") return page > 0 ? PpmHeader::kNoMorePages : PpmHeader::kMalformed;
    } else if (index == 3) {
      return PpmHeader::kPage;
    }
    token.clear();
    ++index;
  }
}

uint8_t ReferenceDarkness(uint8_t s0, uint8_t s1, uint8_t s2) {
  double t = s0 * 0.11 + s1 * 0.59;
  t = t + s2 * 0.30;
  double v = 255.0 - t;
  return static_cast<uint8_t>(static_cast<int>(v));
}

[[noreturn]] void Fail(const std::string& what) { fuzzkit::Fail("ppm_reader_fuzz", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzkit::MemFile file("ppm");
  fuzzkit::ByteReader in(data, size);
  const size_t capacity = 16 + in.Byte();
  const bool partial = in.Bool();
  const size_t pixels = in.Word() % 2048;
  const std::string_view stream = in.Rest();

  file.Set(stream);
  if (::lseek(file.fd(), 0, SEEK_SET) != 0) Fail("lseek");
  InputStream mem = InputStream::FromBytes(stream);
  InputStream fd(file.fd(), capacity);

  std::vector<uint8_t> a(pixels + 1), b(pixels + 1);
  size_t ref_pos = 0;
  for (int page = 0; page < 64; ++page) {
    const PpmHeader ha = labelfilter::ReadPpmHeader(&mem, page);
    const PpmHeader hb = labelfilter::ReadPpmHeader(&fd, page);
    const PpmHeader hr = ReferenceHeader(stream, &ref_pos, page);
    if (ha != hr || hb != hr) Fail("header result differs from the rules");
    if (mem.consumed() != ref_pos || fd.consumed() != ref_pos) Fail("header left the stream elsewhere");
    if (ha != PpmHeader::kPage) break;

    const size_t start = ref_pos;
    size_t got;
    if (partial) {
      got = labelfilter::ReadGrayPixelsPartial(&mem, a.data(), pixels);
      if (labelfilter::ReadGrayPixelsPartial(&fd, b.data(), pixels) != got) Fail("partial counts differ");
      if (got != std::min(pixels, (stream.size() - start) / 3)) Fail("partial count wrong");
    } else {
      const long ra = labelfilter::ReadGrayPixels(&mem, a.data(), pixels);
      const long rb = labelfilter::ReadGrayPixels(&fd, b.data(), pixels);
      if (ra != rb) Fail("pixel results differ");
      const bool complete = (stream.size() - start) / 3 >= pixels;
      if (ra != (complete ? static_cast<long>(pixels) : -1L)) Fail("pixel result wrong");
      if (ra < 0) break;
      got = pixels;
    }
    for (size_t i = 0; i < got; ++i) {
      const auto* p = reinterpret_cast<const uint8_t*>(stream.data()) + start + 3 * i;
      const uint8_t want = ReferenceDarkness(p[0], p[1], p[2]);
      if (a[i] != want || b[i] != want) Fail("darkness value wrong");
      if (labelimaging::DarknessOf(p[0], p[1], p[2]) != want) Fail("DarknessOf wrong");
    }
    ref_pos = start + 3 * got;
    if (mem.consumed() != ref_pos || fd.consumed() != ref_pos) Fail("pixels left the stream elsewhere");
    if (got < pixels) break;
  }
  return 0;
}
