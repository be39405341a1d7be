// Decoding and strict checking of a printer job stream. Every read is
// preceded by a check of the bytes left, so malformed input ends in an error
// record, never in a read past the buffer.
#include "imaging/stream_decoder.h"

#include <array>
#include <cstdarg>
#include <cstdio>

namespace labelimaging {
namespace {

// The attribute lets GCC and Clang check each call's arguments against its format string. It sits
// on a declaration of its own because GCC does not take it in this place on a definition.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  // vsnprintf writes at most 255 characters and a terminator here, so a longer message is cut
  // short and cannot overrun the buffer.
  char buf[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// Reads the low byte first, whatever the host's byte order or the pointer's alignment: 6C 00 00 00
// gives 108. Each byte is widened before its shift, as p[3] << 24 in plain int could reach the
// sign bit. The caller must have checked that four bytes are there.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Low byte first as well: 08 07 gives 0x0708, which is 1800.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The job information block as the filter writes it; offsets 4 to 7 (the
// byte count) and 55 (the tape width) vary and are checked on their own.
constexpr std::array<uint8_t, kJobInfoBytes> MakeFixedBlock() {
  // Starts as all zeros, so each byte not set below must be zero in the stream too, apart from
  // those the existing comment exempts.
  std::array<uint8_t, kJobInfoBytes> block{};
  block[0] = 58;
  block[8] = 0x02;
  block[9] = 0x01;
  block[10] = 0x00;
  block[11] = 0x01;
  block[12] = 1;
  constexpr char kDriverName[] = "LW12Ss.dll";
  // Each character takes two bytes, low byte first: 'L' lands at 16 with a zero at 17, and the
  // last 'l' at 34.
  for (int i = 0; i < 10; ++i) block[16 + 2 * i] = static_cast<uint8_t>(kDriverName[i]);
  block[56] = 1;
  return block;
}
constexpr std::array<uint8_t, kJobInfoBytes> kFixedBlock = MakeFixedBlock();

// The fixed bytes that open a command. Only the first `length` entries of `bytes` are compared, so
// the zeros behind the one-byte M are padding.
struct CommandHead {
  const char* name;
  size_t at;  // offset within the command part
  std::array<uint8_t, 3> bytes;
  size_t length;
};
// The offsets follow from the commands' full sizes of 8, 4, 4, 5 and 2 bytes: 58, 66, 70, 74 and
// 79, ending at 81.
constexpr std::array<CommandHead, 5> kCommandHeads{{
    {"ESC i c", 58, {0x1B, 0x69, 0x63}, 3},
    {"ESC i M", 66, {0x1B, 0x69, 0x4D}, 3},
    {"ESC i K", 70, {0x1B, 0x69, 0x4B}, 3},
    {"ESC i d", 74, {0x1B, 0x69, 0x64}, 3},
    {"M", 79, {0x4D, 0, 0}, 1},
}};

// Walks the stream once, building the current sheet in sheet_ and moving it to the result only
// when all of it has passed. The first fault is recorded in out_ and ends the run.
class Decoder {
 public:
  Decoder(std::span<const uint8_t> stream, const DecodeLimits& limits, DecodedStream* out)
      : s_(stream), limits_(limits), out_(out) {}

  void Run();

 private:
  bool Fail(StreamError code, FaultPlace place, size_t offset, std::string detail) {
    DecodeError& e = out_->error;
    e.code = code;
    e.sheet = sheet_no_;
    e.place = place;
    e.line = place == FaultPlace::kLine ? sheet_.line_count + 1 : sheet_.line_count;
    e.offset = offset;
    e.detail = std::move(detail);
    return false;
  }
  // `at` counts from the start of the sheet, not from pos_, so it still points into the command
  // part once pos_ has moved past the lines.
  bool FailCommand(StreamError code, size_t at, std::string detail) {
    return Fail(code, FaultPlace::kCommandPart, sheet_.offset + at, std::move(detail));
  }

  bool CommandPart();
  bool Lines(uint8_t* page_end);
  bool RasterLine();
  bool Unpack(const uint8_t* data, size_t n, size_t data_offset, uint8_t* line);
  void CountDotsOutsideArea();

  // A view, not a copy: the caller's buffer must stay alive while the decoder runs.
  std::span<const uint8_t> s_;
  DecodeLimits limits_;
  DecodedStream* out_;
  // Next unread byte. It advances only over bytes known to exist, so s_.size() - pos_ cannot wrap
  // around.
  size_t pos_ = 0;
  int sheet_no_ = 1;
  // Runs on over all sheets, whereas sheet_.line_count starts again with each one.
  uint64_t job_lines_ = 0;
  Sheet sheet_;
};

bool Decoder::CommandPart() {
  const size_t left = s_.size() - pos_;
  // This one check covers every fixed offset read below, the highest being c[80].
  if (left < kCommandPartBytes) {
    return Fail(StreamError::kTruncatedCommandPart, FaultPlace::kCommandPart, s_.size(),
                Printf("the stream ends inside the command part (%zu of 81 bytes)", left));
  }
  const uint8_t* c = s_.data() + pos_;
  DecodedSettings& set = sheet_.settings;

  const uint32_t block_length = Le32(c);
  if (block_length != kJobInfoBytes) {
    return FailCommand(StreamError::kBadBlockLength, 0,
                       Printf("the job information block gives its length as %u, not 58", block_length));
  }
  // Only stored here; Run can compare it once the page end byte has shown the sheet's real size.
  set.byte_count = Le32(c + 4);
  for (size_t i = 8; i < kJobInfoBytes; ++i) {
    if (i != 55 && c[i] != kFixedBlock[i]) {
      return FailCommand(StreamError::kBadBlockField, i,
                         Printf("job information block byte %zu is 0x%02X, expected 0x%02X", i, c[i], kFixedBlock[i]));
    }
  }
  // All heads are checked before any parameter is read, so a missing or shifted command is
  // reported as such and not as a bad value.
  for (const CommandHead& head : kCommandHeads) {
    for (size_t i = 0; i < head.length; ++i) {
      if (c[head.at + i] != head.bytes[i]) {
        return FailCommand(StreamError::kBadCommand, head.at + i,
                           Printf("expected %s at command part byte %zu, found 0x%02X", head.name, head.at,
                                  c[head.at + i]));
      }
    }
  }
  // Messages count a command's bytes from 0: byte 3 of ESC i c, which starts at 58, is command
  // part byte 61.
  if (c[61] != 0x84) {
    return FailCommand(StreamError::kBadCommandValue, 61, Printf("ESC i c byte 3 is 0x%02X, expected 0x84", c[61]));
  }
  if (c[64] != 0 || c[65] != 0) {
    return FailCommand(StreamError::kBadCommandValue, c[64] != 0 ? 64 : 65, "ESC i c bytes 6 and 7 must be 0");
  }
  set.kind = c[62];
  set.tape_mm = c[63];
  set.mode = c[69];
  set.advanced_mode = c[73];
  set.margin_dots = Le16(c + 77);
  set.compression = c[80];

  const auto kind = static_cast<MediaKind>(set.kind);
  if (kind != MediaKind::kTape && kind != MediaKind::kHeatShrinkTube && kind != MediaKind::kHighResolution) {
    return FailCommand(StreamError::kBadCommandValue, 62, Printf("unknown media kind 0x%02X in ESC i c", set.kind));
  }
  // Also fills in the layout that CountDotsOutsideArea needs later.
  if (!FindTapeLayout(set.kind, set.tape_mm, &sheet_.layout)) {
    return FailCommand(StreamError::kBadCommandValue, 63,
                       Printf("no %s is %u mm wide", kind == MediaKind::kHeatShrinkTube ? "heat-shrink tube" : "tape",
                              set.tape_mm));
  }
  if (c[55] != set.tape_mm) {
    return FailCommand(StreamError::kTapeWidthMismatch, 55,
                       Printf("the job information block gives a tape width of %u mm, ESC i c %u mm", c[55],
                              set.tape_mm));
  }
  // The known bits make 0xC0, so a mode of 0xC0 passes and 0x20 is refused.
  if ((set.mode & ~(kModeMirror | kModeAutoCut)) != 0) {
    return FailCommand(StreamError::kBadCommandValue, 69, Printf("unknown bits in ESC i M mode byte 0x%02X", set.mode));
  }
  if ((set.advanced_mode & ~(kAdvancedNoChain | kAdvancedNoCut | kAdvancedHighResolution)) != 0) {
    return FailCommand(StreamError::kBadCommandValue, 73,
                       Printf("unknown bits in ESC i K advanced mode byte 0x%02X", set.advanced_mode));
  }
  // Refuses both mismatches: the high-resolution kind without the bit, and the bit with another
  // kind.
  if ((kind == MediaKind::kHighResolution) != set.high_resolution()) {
    return FailCommand(StreamError::kBadCommandValue, 62,
                       Printf("media kind 0x%02X of ESC i c does not agree with the resolution bit of ESC i K 0x%02X",
                              set.kind, set.advanced_mode));
  }
  if (set.margin_dots < kMinMarginDots || set.margin_dots > kMaxMarginDots) {
    return FailCommand(StreamError::kBadCommandValue, 77,
                       Printf("margin of %u dots in ESC i d is outside 14 to 1800", set.margin_dots));
  }
  if (set.compression != kCompressionOff && set.compression != kCompressionRunLength) {
    return FailCommand(StreamError::kBadCommandValue, 80,
                       Printf("unknown compression 0x%02X in command M", set.compression));
  }
  pos_ += kCommandPartBytes;
  return true;
}

// PackBits: a header h of 0 to 127 is followed by h + 1 literal bytes, one
// of 129 to 255 by a byte that stands for 257 - h copies.
bool Decoder::Unpack(const uint8_t* data, size_t n, size_t data_offset, uint8_t* line) {
  size_t out = 0;
  size_t p = 0;
  while (p < n) {
    const uint8_t h = data[p];
    const size_t at = data_offset + p;
    // Tested before the header is looked at, so anything left after a full line counts as too
    // long, even a 0x80.
    if (out == kLineBytes) {
      return Fail(StreamError::kRunLengthTooLong, FaultPlace::kLine, at,
                  Printf("run-length data goes on after the line's 16 bytes (%zu of its %zu bytes unused)", n - p, n));
    }
    // Must come before the count is worked out, where 0x80 would give 257 - 128 = 129 copies.
    if (h == 0x80) {
      return Fail(StreamError::kBadRunHeader, FaultPlace::kLine, at, "run header 0x80 is not used in raster lines");
    }
    // The data FE 00 00 07 F9 FF 00 E0 FE 00 gives runs of 3, 1, 8, 1 and 3 bytes, 16 in all.
    const size_t count = h < 0x80 ? h + 1u : 257u - h;
    const size_t needs = h < 0x80 ? count : 1;
    // p < n holds here, so n - p - 1 cannot wrap. It is the number of bytes left after the header.
    if (n - p - 1 < needs) {
      return Fail(StreamError::kRunLengthTooShort, FaultPlace::kLine, at,
                  Printf("run-length data ends inside the run of header 0x%02X", h));
    }
    // Keeps the copy below inside the 16-byte line; out never exceeds 16, so the subtraction
    // cannot wrap.
    if (count > kLineBytes - out) {
      return Fail(StreamError::kRunLengthTooLong, FaultPlace::kLine, at,
                  Printf("run-length data decodes to more than 16 bytes (a run of %zu at line byte %zu)", count, out));
    }
    for (size_t i = 0; i < count; ++i) line[out + i] = h < 0x80 ? data[p + 1 + i] : data[p + 1];
    out += count;
    p += 1 + needs;
  }
  // Empty data ends up here too, with 0 bytes decoded. The offset goes back over the three-byte
  // header to the line command itself.
  if (out < kLineBytes) {
    return Fail(StreamError::kRunLengthTooShort, FaultPlace::kLine, data_offset - 3,
                Printf("run-length data decodes to %zu bytes, lines have 16", out));
  }
  return true;
}

// Lines has seen the command byte at pos_ but not consumed it, so the header is that byte and a
// two-byte length.
bool Decoder::RasterLine() {
  const size_t left = s_.size() - pos_;
  if (left < 3) {
    return Fail(StreamError::kTruncatedLine, FaultPlace::kLine, pos_,
                "the stream ends inside a raster line command's header");
  }
  const uint8_t* c = s_.data() + pos_;
  const size_t n = Le16(c + 1);
  // The check for three bytes above keeps left - 3 from wrapping.
  if (left - 3 < n) {
    return Fail(StreamError::kTruncatedLine, FaultPlace::kLine, pos_,
                Printf("the raster line command announces %zu data bytes, the stream holds only %zu", n, left - 3));
  }
  uint8_t line[kLineBytes] = {};
  if (!sheet_.settings.compressed()) {
    if (n != kLineBytes) {
      return Fail(StreamError::kBadLineLength, FaultPlace::kLine, pos_,
                  Printf("an uncompressed raster line carries %zu bytes, lines have 16", n));
    }
    for (size_t i = 0; i < kLineBytes; ++i) line[i] = c[3 + i];
  } else if (!Unpack(c + 3, n, pos_ + 3, line)) {
    return false;
  }
  // Bitmap and line count grow together, and only for a complete line, so the bitmap stays at 16
  // bytes per counted line, as Sheet::Dot expects.
  sheet_.bitmap.insert(sheet_.bitmap.end(), line, line + kLineBytes);
  ++sheet_.line_count;
  pos_ += 3 + n;
  return true;
}

bool Decoder::Lines(uint8_t* page_end) {
  while (true) {
    if (pos_ >= s_.size()) {
      return Fail(StreamError::kMissingPageEnd, FaultPlace::kAfterLines, pos_,
                  "the stream ends without the sheet's page end byte");
    }
    const uint8_t b = s_[pos_];
    // Comes before the limit checks, so a sheet with exactly the maximum number of lines can still
    // end properly.
    if (b == kPageEndNext || b == kPageEndLast) {
      *page_end = b;
      ++pos_;
      return true;
    }
    if (b != kRasterLineCommand && b != kBlankLineCommand) {
      return Fail(StreamError::kUnexpectedByte, FaultPlace::kAfterLines, pos_,
                  Printf("byte 0x%02X is neither a raster line command nor a page end byte", b));
    }
    // Checked before the line is stored, so the bitmap never grows past the limit.
    if (sheet_.line_count >= limits_.max_lines_per_sheet) {
      return Fail(StreamError::kTooManyLines, FaultPlace::kLine, pos_,
                  Printf("more than %u lines in one sheet", limits_.max_lines_per_sheet));
    }
    if (job_lines_ >= limits_.max_lines_per_job) {
      return Fail(StreamError::kTooManyLines, FaultPlace::kLine, pos_,
                  Printf("more than %llu lines in the job", static_cast<unsigned long long>(limits_.max_lines_per_job)));
    }
    ++job_lines_;
    if (b == kBlankLineCommand) {
      sheet_.bitmap.insert(sheet_.bitmap.end(), kLineBytes, 0);
      ++sheet_.line_count;
      ++sheet_.blank_lines;
      ++pos_;
    } else if (!RasterLine()) {
      return false;
    }
  }
}

// Such dots are counted and do not fail the sheet. The area is half-open: with first dot 29 and 70
// printable dots, 29 to 98 are inside.
void Decoder::CountDotsOutsideArea() {
  const int first = sheet_.layout.first_dot;
  const int end = first + sheet_.layout.printable_dots;
  for (uint32_t y = 0; y < sheet_.line_count; ++y) {
    for (int d = 0; d < kLineDots; ++d) {
      if ((d < first || d >= end) && sheet_.Dot(y, d)) ++sheet_.dots_outside_area;
    }
  }
}

void Decoder::Run() {
  if (s_.empty()) {
    Fail(StreamError::kEmpty, FaultPlace::kCommandPart, 0, "the stream is empty");
    return;
  }
  while (true) {
    sheet_ = Sheet{};
    sheet_.offset = pos_;
    uint8_t page_end = 0;
    if (!CommandPart() || !Lines(&page_end)) return;
    sheet_.size = pos_ - sheet_.offset;
    // The size takes in the command part, the lines and the page end byte: 81 + 26 + 1 = 108.
    if (sheet_.settings.byte_count != sheet_.size) {
      FailCommand(StreamError::kByteCountMismatch, 4,
                  Printf("the job information block gives a byte count of %u, the sheet has %zu bytes",
                         sheet_.settings.byte_count, sheet_.size));
      return;
    }
    CountDotsOutsideArea();
    sheet_.last = page_end == kPageEndLast;
    const size_t end_byte = pos_ - 1;
    const uint32_t lines = sheet_.line_count;
    // The sheet is handed over before the checks on what follows it, so a result with an error
    // there still contains this sheet.
    out_->sheets.push_back(std::move(sheet_));
    sheet_ = Sheet{};
    sheet_.line_count = lines;  // for the place of the faults below
    const size_t left = s_.size() - pos_;
    if (page_end == kPageEndNext) {
      // sheet_no_ has not moved on yet, so the fault names the sheet just finished.
      if (left == 0) {
        Fail(StreamError::kMissingJobEnd, FaultPlace::kAfterLines, end_byte,
             "the stream ends after page end byte 0x0C; the last sheet must end with 0x1A");
        return;
      }
      ++sheet_no_;
      continue;
    }
    if (left == 0) return;
    const uint8_t* rest = s_.data() + pos_;
    // Le32 needs four bytes, so the size test must stay first. A block length of 58 is taken as
    // the start of another sheet; anything else, or fewer than four bytes, is reported as
    // trailing.
    if (left >= 4 && Le32(rest) == kJobInfoBytes) {
      Fail(StreamError::kEarlyJobEnd, FaultPlace::kAfterLines, end_byte,
           Printf("page end byte 0x1A ends the job, but another sheet follows at byte %zu", pos_));
    } else {
      Fail(StreamError::kTrailingBytes, FaultPlace::kAfterLines, pos_,
           Printf("trailing bytes after the job's end byte 0x1A: %zu", left));
    }
    return;
  }
}

}  // namespace

DecodedStream DecodeStream(std::span<const uint8_t> stream, const DecodeLimits& limits) {
  DecodedStream result;
  Decoder(stream, limits, &result).Run();
  return result;
}

// Meant for a recorded fault; a default error would give "sheet 0, command part, byte 0: ".
std::string FormatDecodeError(const DecodeError& error) {
  std::string where;
  switch (error.place) {
    case FaultPlace::kCommandPart:
      where = "command part";
      break;
    case FaultPlace::kLine:
      where = Printf("line %u", error.line);
      break;
    case FaultPlace::kAfterLines:
      where = error.line == 0 ? std::string("after the command part") : Printf("after line %u", error.line);
      break;
  }
  // The detail is added outside Printf, so the 255-character limit is not applied to the whole
  // text.
  return Printf("sheet %d, %s, byte %zu: ", error.sheet, where.c_str(), error.offset) + error.detail;
}

}  // namespace labelimaging
