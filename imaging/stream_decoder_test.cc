// Tests of the job stream decoder: well-formed streams decode to their
// settings and bitmaps; every kind of damage is refused with its place.
#include "imaging/stream_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/job_stream_maker.h"
#include "tests/testutil.h"

namespace labelimaging {
namespace {

using testutil::Bytes;
using testutil::LineWithDots;
using testutil::MakeJob;
using testutil::TestSheet;

// Builds small jobs byte by byte and checks what DecodeStream gives for good ones and the exact
// error text for broken ones. BaseSheets describes a two-sheet job and BaseJob turns it into
// bytes. The cases in kDamageCases change a fresh copy of it at fixed byte positions, so they hold
// only while that layout stands, which the first test checks. Other tests put raster bytes of
// their own behind a command part from CommandPart, passing 81 plus the body's size as the byte
// count. The last two tests feed cut, damaged and random bytes, with fixed seeds so that a failure
// repeats.
testutil::Line FullArea12mm() {
  testutil::Line line{};
  for (int d = 29; d <= 98; ++d) line[d / 8] |= static_cast<uint8_t>(0x80 >> (d % 8));
  return line;
}

// Two sheets: 12 mm tape with four lines (bytes 0 to 114), then 9 mm
// heat-shrink tube with one line (bytes 115 to 209). Line commands of sheet
// 1: bytes 81-89 (47 06 00 FE 00 00 04 F5 00), 90 (Z), 91-103, 104-113;
// page end at 114. Sheet 2's line: bytes 196-208; 0x1A at 209.
std::vector<TestSheet> BaseSheets() {
  TestSheet a;
  // The lines differ in how they encode: one dot between two runs of zeros, a blank line sent as
  // Z, a run of eight 0xFF bytes, and a literal of two bytes (0xC0 0x20). Changing a dot here can
  // change the encoded length and shift the positions used by the damage cases.
  a.lines = {LineWithDots({29}), {}, FullArea12mm(), LineWithDots({40, 41, 50})};
  TestSheet b;
  b.kind = 0x11;
  b.tape_mm = 9;
  b.mode = 0xC0;
  b.advanced_mode = 0x08;
  b.margin_dots = 100;
  // Dots 40 and 87 are the first and last printable dots of 9 mm tube: 40 + 48 - 1 = 87.
  b.lines = {LineWithDots({40, 87})};
  return {a, b};
}

std::string BaseJob() { return MakeJob(BaseSheets()); }

// When this test fails, look here before the damage cases: their byte positions are then wrong
// too.
TEST(StreamDecoderTest, BaseJobHasTheLayoutTheCasesRelyOn) {
  const std::string job = BaseJob();
  // Fatal on a mismatch, because the indexing below reaches byte 209.
  ASSERT_EQ(job.size(), 210u);
  // The explicit length 10 keeps the zero bytes, at the first of which a plain C string would end.
  // The data reads as a run of 3 zeros (0xFE), one literal byte 0x04 and a run of 12 zeros (0xF5),
  // 16 bytes in all. A run header h stands for 257 - h bytes.
  EXPECT_BYTES_EQ(std::string("\x47\x06\x00\xFE\x00\x00\x04\xF5\x00Z", 10), job.substr(81, 10));
  EXPECT_EQ(job[114], '\x0C');
  EXPECT_EQ(job[196], 'G');
  // Ten data bytes: 5 zeros, 0x80, 4 zeros, 0x01, 5 zeros, where each of the five pieces takes two
  // bytes.
  EXPECT_EQ(job[197], '\x0A');
  EXPECT_EQ(job[209], '\x1A');
}

// Sheet 1 keeps most defaults of TestSheet and sheet 2 changes them, so a setting carried over
// from one sheet to the next would show.
TEST(StreamDecoderTest, DecodesSettingsAndBitmapsOfEverySheet) {
  const std::vector<TestSheet> plans = BaseSheets();
  const DecodedStream got = DecodeStream(Bytes(BaseJob()));
  ASSERT_TRUE(got.ok()) << FormatDecodeError(got.error);
  ASSERT_EQ(got.sheets.size(), 2u);

  const Sheet& a = got.sheets[0];
  EXPECT_EQ(a.offset, 0u);
  // 81 bytes of command part, 9 + 1 + 13 + 10 bytes of line commands and the page end byte make
  // 115.
  EXPECT_EQ(a.size, 115u);
  EXPECT_EQ(a.settings.byte_count, 115u);
  EXPECT_EQ(a.settings.kind, 0x00);
  EXPECT_EQ(a.settings.tape_mm, 12);
  EXPECT_FALSE(a.settings.mirror());
  EXPECT_FALSE(a.settings.auto_cut());
  EXPECT_FALSE(a.settings.chain());
  EXPECT_TRUE(a.settings.no_cut());
  EXPECT_FALSE(a.settings.high_resolution());
  EXPECT_TRUE(a.settings.compressed());
  EXPECT_EQ(a.settings.margin_dots, 14);
  EXPECT_EQ(a.layout.first_dot, 29);
  EXPECT_EQ(a.layout.printable_dots, 70);
  EXPECT_EQ(a.line_count, 4u);
  // The blank line counts in line_count as well, and takes 16 zero bytes in the bitmap, which the
  // comparison below covers.
  EXPECT_EQ(a.blank_lines, 1u);
  EXPECT_EQ(a.dots_outside_area, 0u);
  EXPECT_FALSE(a.last);
  std::string expected_bitmap;
  // Joins the planned lines without gaps, 4 * 16 = 64 bytes, the form in which the sheet holds its
  // bitmap.
  for (const testutil::Line& line : plans[0].lines) expected_bitmap.append(line.begin(), line.end());
  EXPECT_BYTES_EQ(expected_bitmap, std::string(a.bitmap.begin(), a.bitmap.end()));
  EXPECT_TRUE(a.Dot(0, 29));
  // The neighbour just below the first printable dot stays clear, which catches a bitmap shifted
  // by one dot.
  EXPECT_FALSE(a.Dot(0, 28));

  const Sheet& b = got.sheets[1];
  // Offsets count from the start of the job, not of the sheet.
  EXPECT_EQ(b.offset, 115u);
  EXPECT_EQ(b.size, 95u);
  EXPECT_EQ(b.settings.kind, 0x11);
  EXPECT_EQ(b.settings.tape_mm, 9);
  EXPECT_TRUE(b.settings.mirror());
  EXPECT_TRUE(b.settings.auto_cut());
  EXPECT_FALSE(b.settings.no_cut());
  EXPECT_EQ(b.settings.margin_dots, 100);
  EXPECT_EQ(b.layout.first_dot, 40);
  EXPECT_EQ(b.layout.printable_dots, 48);
  EXPECT_TRUE(b.Dot(0, 40));
  EXPECT_TRUE(b.Dot(0, 87));
  EXPECT_TRUE(b.last);
}

TEST(StreamDecoderTest, DecodesTheWireExamplesOfTheLineFormat) {
  // 3.5 mm tape, the only dot at printable position 0 (dot 52).
  TestSheet s;
  // The 3.5 mm tape is announced as 4 mm.
  s.tape_mm = 4;
  // 0xFB gives 6 zeros, 0x00 0x08 one literal byte and 0xF8 9 zeros: 6 + 1 + 9 = 16. Dot 52 is bit
  // 4 of byte 6, so 0x80 >> 4 = 0x08.
  const std::string line("\x47\x06\x00\xFB\x00\x00\x08\xF8\x00", 9);
  // Sixteen different bytes encode to 18 bytes.
  std::string ramp("\x47\x12\x00\x0E", 4);
  // Header 0x0E announces 15 literal bytes, 0 to 14. The sixteenth byte follows as a literal of
  // its own, so the data takes 1 + 15 + 2 = 18 bytes, the 0x12 in the length field.
  for (int i = 0; i <= 14; ++i) ramp.push_back(static_cast<char>(i));
  ramp += std::string("\x00\x0F", 2);
  const std::string body = line + ramp + "\x1A";
  // The byte count covers the whole sheet with its page end byte: 81 + 9 + 21 + 1 = 112.
  const std::string job = testutil::CommandPart(s, static_cast<uint32_t>(81 + body.size())) + body;
  const DecodedStream got = DecodeStream(Bytes(job));
  ASSERT_TRUE(got.ok()) << FormatDecodeError(got.error);
  ASSERT_EQ(got.sheets[0].line_count, 2u);
  testutil::Line want{};
  want[6] = 0x08;
  EXPECT_BYTES_EQ(std::string(want.begin(), want.end()),
                  std::string(got.sheets[0].bitmap.begin(), got.sheets[0].bitmap.begin() + 16));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(got.sheets[0].bitmap[16 + i], i);
  // The bytes 0 to 15 have 32 set bits. Dots 52 to 75 hold 6 of them: 2 in the low half of byte 6,
  // 3 in byte 7, 1 in byte 8 and none in the high half of byte 9. The first line adds nothing, as
  // its dot 52 is printable.
  EXPECT_EQ(got.sheets[0].dots_outside_area, 26u);  // of the ramp, outside dots 52 to 75
}

TEST(StreamDecoderTest, DecodesUncompressedHighResolutionAndEmptySheets) {
  TestSheet raw;
  raw.compress = false;
  // Kind 0x09 and the resolution bit 0x40 below have to go together; the decoder refuses a sheet
  // where they disagree.
  raw.kind = 0x09;
  raw.advanced_mode = 0x40;
  raw.tape_mm = 18;
  raw.lines = {LineWithDots({0, 127}), {}};
  TestSheet empty;
  const DecodedStream got = DecodeStream(Bytes(MakeJob({raw, empty})));
  ASSERT_TRUE(got.ok()) << FormatDecodeError(got.error);
  ASSERT_EQ(got.sheets.size(), 2u);
  EXPECT_FALSE(got.sheets[0].settings.compressed());
  EXPECT_TRUE(got.sheets[0].settings.high_resolution());
  EXPECT_TRUE(got.sheets[0].settings.chain());
  // Tube of 18 mm would start at dot 11 instead.
  EXPECT_EQ(got.sheets[0].layout.first_dot, 8);  // taken as tape
  EXPECT_EQ(got.sheets[0].size, 81u + 19u + 1u + 1u);
  EXPECT_TRUE(got.sheets[0].Dot(0, 127));
  // Printable dots run from 8 to 119, so dots 0 and 127 both lie outside. They are counted, yet
  // still kept in the bitmap.
  EXPECT_EQ(got.sheets[0].dots_outside_area, 2u);
  EXPECT_EQ(got.sheets[1].line_count, 0u);
  // A sheet without lines is just the command part and its page end byte, and is accepted.
  EXPECT_EQ(got.sheets[1].size, 82u);
}

struct DamageCase {
  const char* name;
  // Changes the job in place and may also change its length.
  std::function<void(std::string&)> damage;
  StreamError code;
  // The full text of FormatDecodeError. Sheets and lines count from 1 there, bytes from 0 at the
  // start of the job.
  const char* message;
};

// Takes an int so that values above 127, such as 0xF4, need no cast at the call. The position is
// not checked and has to lie inside the string.
void SetByte(std::string& s, size_t at, int value) { s[at] = static_cast<char>(value); }

// Each entry aims at one check. Where a change breaks more than one rule, the expected code also
// fixes which fault is reported first, so reordering the decoder's checks can fail a case here.
const DamageCase kDamageCases[] = {
    {"empty stream", [](std::string& s) { s.clear(); }, StreamError::kEmpty,
     "sheet 1, command part, byte 0: the stream is empty"},
    {"wrong block length field", [](std::string& s) { SetByte(s, 0, 57); }, StreamError::kBadBlockLength,
     "sheet 1, command part, byte 0: the job information block gives its length as 57, not 58"},
    {"byte count one too high", [](std::string& s) { SetByte(s, 4, 116); }, StreamError::kByteCountMismatch,
     "sheet 1, command part, byte 4: the job information block gives a byte count of 116, the sheet has 115 bytes"},
    {"byte count one too low on sheet 2", [](std::string& s) { SetByte(s, 119, 94); },
     StreamError::kByteCountMismatch,
     "sheet 2, command part, byte 119: the job information block gives a byte count of 94, the sheet has 95 bytes"},
    {"truncated line data", [](std::string& s) { s.resize(200); }, StreamError::kTruncatedLine,
     "sheet 2, line 1, byte 196: the raster line command announces 10 data bytes, the stream holds only 1"},
    {"truncated line header", [](std::string& s) { s.resize(197); }, StreamError::kTruncatedLine,
     "sheet 2, line 1, byte 196: the stream ends inside a raster line command's header"},
    {"run-length data too long: a run overflows the line", [](std::string& s) { SetByte(s, 88, 0xF4); },
     StreamError::kRunLengthTooLong,
     "sheet 1, line 1, byte 88: run-length data decodes to more than 16 bytes (a run of 13 at line byte 4)"},
    {"run-length data too long: bytes after the line",
     [](std::string& s) {
       s.insert(90, std::string("\x00\x00", 2));
       // Raises the length from 6 to 8, so that the added bytes belong to the line's data and are
       // not read as commands.
       SetByte(s, 82, 8);
     },
     StreamError::kRunLengthTooLong,
     "sheet 1, line 1, byte 90: run-length data goes on after the line's 16 bytes (2 of its 8 bytes unused)"},
    {"line length field one too high", [](std::string& s) { SetByte(s, 82, 7); }, StreamError::kRunLengthTooLong,
     "sheet 1, line 1, byte 90: run-length data goes on after the line's 16 bytes (1 of its 7 bytes unused)"},
    {"run-length data too short: a run too small", [](std::string& s) { SetByte(s, 88, 0xF6); },
     StreamError::kRunLengthTooShort, "sheet 1, line 1, byte 81: run-length data decodes to 15 bytes, lines have 16"},
    {"run-length data too short: ends inside a run",
     [](std::string& s) {
       // Removes the value byte of the last run, leaving its header 0xF5 at byte 88 as the end of
       // the data.
       s.erase(89, 1);
       // Without the shorter length the line would take the following Z as the run's value.
       SetByte(s, 82, 5);
     },
     StreamError::kRunLengthTooShort, "sheet 1, line 1, byte 88: run-length data ends inside the run of header 0xF5"},
    {"run header 0x80", [](std::string& s) { SetByte(s, 84, 0x80); }, StreamError::kBadRunHeader,
     "sheet 1, line 1, byte 84: run header 0x80 is not used in raster lines"},
    {"0x1A before the last sheet", [](std::string& s) { SetByte(s, 114, 0x1A); }, StreamError::kEarlyJobEnd,
     "sheet 1, after line 4, byte 114: page end byte 0x1A ends the job, but another sheet follows at byte 115"},
    {"trailing bytes", [](std::string& s) { s += "\n"; }, StreamError::kTrailingBytes,
     "sheet 2, after line 1, byte 210: trailing bytes after the job's end byte 0x1A: 1"},
    {"last sheet ends with 0x0C", [](std::string& s) { SetByte(s, 209, 0x0C); }, StreamError::kMissingJobEnd,
     "sheet 2, after line 1, byte 209: the stream ends after page end byte 0x0C; the last sheet must end with 0x1A"},
    {"no page end byte", [](std::string& s) { s.pop_back(); }, StreamError::kMissingPageEnd,
     "sheet 2, after line 1, byte 209: the stream ends without the sheet's page end byte"},
    {"unknown byte among the lines", [](std::string& s) { SetByte(s, 90, 'X'); }, StreamError::kUnexpectedByte,
     "sheet 1, after line 1, byte 90: byte 0x58 is neither a raster line command nor a page end byte"},
    {"truncated command part", [](std::string& s) { s.resize(50); }, StreamError::kTruncatedCommandPart,
     "sheet 1, command part, byte 50: the stream ends inside the command part (50 of 81 bytes)"},
    {"truncated second command part", [](std::string& s) { s.resize(116); }, StreamError::kTruncatedCommandPart,
     "sheet 2, command part, byte 116: the stream ends inside the command part (1 of 81 bytes)"},
    {"fixed field of the job information block", [](std::string& s) { SetByte(s, 16, 'l'); },
     StreamError::kBadBlockField, "sheet 1, command part, byte 16: job information block byte 16 is 0x6C, expected 0x4C"},
    {"tape width of the block differs", [](std::string& s) { SetByte(s, 55, 9); }, StreamError::kTapeWidthMismatch,
     "sheet 1, command part, byte 55: the job information block gives a tape width of 9 mm, ESC i c 12 mm"},
    {"command out of order", [](std::string& s) { SetByte(s, 68, 0x4B); }, StreamError::kBadCommand,
     "sheet 1, command part, byte 68: expected ESC i M at command part byte 66, found 0x4B"},
    {"compression command missing", [](std::string& s) { SetByte(s, 79, 0x00); }, StreamError::kBadCommand,
     "sheet 1, command part, byte 79: expected M at command part byte 79, found 0x00"},
    {"ESC i c byte 3", [](std::string& s) { SetByte(s, 61, 0x86); }, StreamError::kBadCommandValue,
     "sheet 1, command part, byte 61: ESC i c byte 3 is 0x86, expected 0x84"},
    {"margin below 14 dots", [](std::string& s) { SetByte(s, 77, 13); }, StreamError::kBadCommandValue,
     "sheet 1, command part, byte 77: margin of 13 dots in ESC i d is outside 14 to 1800"},
    {"margin above 1800 dots",
     [](std::string& s) {
       // The margin is sent low byte first: 0x09 + 0x07 * 256 = 1801, one above the limit.
       SetByte(s, 77, 0x09);
       SetByte(s, 78, 0x07);
     },
     StreamError::kBadCommandValue, "sheet 1, command part, byte 77: margin of 1801 dots in ESC i d is outside 14 to 1800"},
    {"unknown tape width",
     [](std::string& s) {
       SetByte(s, 63, 36);
       // The job information block repeats the width at byte 55. Changing both keeps them equal,
       // so the unknown width is the fault left to find.
       SetByte(s, 55, 36);
     },
     StreamError::kBadCommandValue, "sheet 1, command part, byte 63: no tape is 36 mm wide"},
    {"3.5 mm heat-shrink tube",
     [](std::string& s) {
       SetByte(s, 62, 0x11);
       // Width 4 exists for tape but not for tube, so the kind set above is what makes this pair
       // unknown.
       SetByte(s, 63, 4);
       SetByte(s, 55, 4);
     },
     StreamError::kBadCommandValue, "sheet 1, command part, byte 63: no heat-shrink tube is 4 mm wide"},
    {"unknown media kind", [](std::string& s) { SetByte(s, 62, 0x05); }, StreamError::kBadCommandValue,
     "sheet 1, command part, byte 62: unknown media kind 0x05 in ESC i c"},
    {"high-resolution kind at 180 dpi", [](std::string& s) { SetByte(s, 62, 0x09); }, StreamError::kBadCommandValue,
     "sheet 1, command part, byte 62: media kind 0x09 of ESC i c does not agree with the resolution bit of ESC i K "
     "0x18"},
    {"unknown mode bit", [](std::string& s) { SetByte(s, 69, 0x81); }, StreamError::kBadCommandValue,
     "sheet 1, command part, byte 69: unknown bits in ESC i M mode byte 0x81"},
    {"unknown advanced mode bit", [](std::string& s) { SetByte(s, 73, 0x19); }, StreamError::kBadCommandValue,
     "sheet 1, command part, byte 73: unknown bits in ESC i K advanced mode byte 0x19"},
    {"unknown compression", [](std::string& s) { SetByte(s, 80, 0x01); }, StreamError::kBadCommandValue,
     "sheet 1, command part, byte 80: unknown compression 0x01 in command M"},
};

TEST(StreamDecoderTest, RefusesEveryDamagedStreamWithItsPlace) {
  for (const DamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that damage does not add up.
    std::string job = BaseJob();
    c.damage(job);
    const DecodedStream got = DecodeStream(Bytes(job));
    EXPECT_FALSE(got.ok());
    EXPECT_EQ(got.error.code, c.code);
    // Compares the whole text, so a changed wording or a wrong byte position fails here even when
    // the code is right.
    EXPECT_EQ(FormatDecodeError(got.error), c.message);
  }
}

TEST(StreamDecoderTest, KeepsTheSheetsCompletedBeforeAFault) {
  std::string job = BaseJob();
  // The extra byte comes after the end byte 0x1A, when both sheets are already complete.
  job += "\n";
  const DecodedStream got = DecodeStream(Bytes(job));
  EXPECT_EQ(got.error.code, StreamError::kTrailingBytes);
  EXPECT_EQ(got.sheets.size(), 2u);

  job = BaseJob();
  // Replaces 0xFC, a run of 5 zeros, with the header of a single literal byte. The line then
  // decodes to 12 bytes instead of 16, so sheet 2 fails while sheet 1 stays in the result.
  job[199] = '\x00';  // the first run header of sheet 2's line
  const DecodedStream second_bad = DecodeStream(Bytes(job));
  EXPECT_FALSE(second_bad.ok());
  EXPECT_EQ(second_bad.sheets.size(), 1u);
}

TEST(StreamDecoderTest, RefusesAnUncompressedLineOfTheWrongLength) {
  TestSheet s;
  s.compress = false;
  // The length field says 15 and 15 bytes follow, so the stream is not cut short and only the line
  // length is at fault.
  const std::string body = std::string("G\x0F\x00", 3) + std::string(15, '\x01') + "\x1A";
  const std::string job = testutil::CommandPart(s, static_cast<uint32_t>(81 + body.size())) + body;
  const DecodedStream got = DecodeStream(Bytes(job));
  EXPECT_EQ(got.error.code, StreamError::kBadLineLength);
  EXPECT_EQ(FormatDecodeError(got.error),
            "sheet 1, line 1, byte 81: an uncompressed raster line carries 15 bytes, lines have 16");
}

TEST(StreamDecoderTest, StopsAtTheLineLimit) {
  TestSheet s;
  s.lines.assign(5, LineWithDots({40}));
  const std::string job = MakeJob({s});
  DecodeLimits limits;
  // A limit equal to the number of lines is still accepted.
  limits.max_lines_per_sheet = 5;
  EXPECT_TRUE(DecodeStream(Bytes(job), limits).ok());
  limits.max_lines_per_sheet = 4;
  const DecodedStream got = DecodeStream(Bytes(job), limits);
  EXPECT_EQ(got.error.code, StreamError::kTooManyLines);
  // Each of these lines takes 9 bytes, so the fifth starts at 81 + 4 * 9 = 117.
  EXPECT_EQ(FormatDecodeError(got.error), "sheet 1, line 5, byte 117: more than 4 lines in one sheet");

  // Back to the defaults, as the sheet limit of 4 would otherwise stop the decoder in sheet 1.
  limits = DecodeLimits{};
  limits.max_lines_per_job = 7;
  const std::string two = MakeJob({s, s});  // sheet 2 starts at byte 127, its lines at 208
  const DecodedStream job_limit = DecodeStream(Bytes(two), limits);
  EXPECT_EQ(job_limit.error.code, StreamError::kTooManyLines);
  // The job limit counts across sheets: 5 lines in sheet 1 and 2 in sheet 2 reach 7, so the third
  // line of sheet 2 is refused, at 208 + 2 * 9 = 226.
  EXPECT_EQ(FormatDecodeError(job_limit.error), "sheet 2, line 3, byte 226: more than 7 lines in the job");
  limits.max_lines_per_job = 10;
  EXPECT_TRUE(DecodeStream(Bytes(two), limits).ok());
}

// Any cut of a good stream is refused, and random damage never makes the
// decoder read outside the buffer (the sanitizer build watches that).
TEST(StreamDecoderTest, RefusesEveryTruncationAndSurvivesRandomDamage) {
  const std::string job = BaseJob();
  // Starts with the empty stream and stops one byte short of the whole job. The cut at 115 leaves
  // a complete first sheet, which is refused because it ends with 0x0C instead of 0x1A.
  for (size_t n = 0; n < job.size(); ++n) {
    const std::vector<uint8_t> cut(job.begin(), job.begin() + static_cast<std::ptrdiff_t>(n));
    const DecodedStream got = DecodeStream(cut);
    EXPECT_FALSE(got.ok()) << "cut at " << n;
    // The place of the error may be the end of the cut stream, but never beyond it.
    EXPECT_LE(got.error.offset, n);
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes(job.begin(), job.end());
    const int flips = 1 + static_cast<int>(rng() % 4);
    // A write can hit the same byte twice or put back the value it had, so a round may leave the
    // job good. That is why no failure is expected below.
    for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    const DecodedStream got = DecodeStream(bytes);
    if (!got.ok()) {
      EXPECT_LE(got.error.offset, bytes.size());
      EXPECT_FALSE(FormatDecodeError(got.error).empty());
    }
  }
}

// Random raster sections behind a good command part reach the run-length
// paths that damage to a good stream rarely does; whatever decodes keeps
// its bitmap in step with its line count.
TEST(StreamDecoderTest, SurvivesRandomRasterData) {
  std::mt19937 rng(11);
  int decoded_sheets = 0;
  for (int round = 0; round < 3000; ++round) {
    TestSheet plan;
    plan.compress = rng() % 4 != 0;
    std::string body;
    const int commands = static_cast<int>(rng() % 8);
    for (int i = 0; i < commands; ++i) {
      if (rng() % 3 == 0) {
        body += "Z";
        continue;
      }
      // Four times out of five the length is 16, the one an uncompressed line needs; otherwise it
      // is 0 to 39.
      const int n = rng() % 5 == 0 ? static_cast<int>(rng() % 40) : 16;
      body += "G";
      body.push_back(static_cast<char>(n));
      body.push_back('\0');
      // A third of the bytes are fully random. The others are 0xFC to 0xFF, which as run headers
      // stand for short runs of 5 down to 2 bytes, so that some data comes near 16 bytes.
      for (int k = 0; k < n; ++k) body.push_back(static_cast<char>(rng() % 3 == 0 ? rng() : rng() % 4 + 0xFC));
    }
    // One round in five ends with 0x0C, which is refused at the end of a job.
    body += rng() % 5 == 0 ? "\x0C" : "\x1A";
    const std::string job = testutil::CommandPart(plan, static_cast<uint32_t>(81 + body.size())) + body;
    const DecodedStream got = DecodeStream(Bytes(job));
    for (const Sheet& sheet : got.sheets) {
      ++decoded_sheets;
      EXPECT_EQ(sheet.bitmap.size(), static_cast<size_t>(sheet.line_count) * kLineBytes);
      // The job holds one sheet, so a completed sheet spans the whole stream.
      EXPECT_EQ(sheet.size, job.size());
    }
    if (!got.ok()) {
      EXPECT_LE(got.error.offset, job.size());
    }
  }
  // Without this the test would also pass if no round ever decoded a sheet and the checks in the
  // loop never ran.
  EXPECT_GT(decoded_sheets, 0);
}

}  // namespace
}  // namespace labelimaging
