// Tests of the sheet summaries, compared as whole texts.
#include "preview/sheet_summary.h"

#include <gtest/gtest.h>

#include "tests/job_stream_maker.h"

namespace labelpreview {
using labelimaging::DecodeStream;
using labelimaging::DecodedStream;
using labelimaging::FormatDecodeError;

namespace {

using testutil::LineWithDots;

// Both tests build a job with MakeJob, decode it with DecodeStream and compare SummarizeSheet's
// whole text, so they also depend on the decoder and on the exact byte layout of the made job. The
// first covers ordinary tape and tube with opposite settings, the second the high-resolution
// wording.
TEST(SheetSummaryTest, DescribesEverySettingInWords) {
  testutil::TestSheet a;
  // Dots 29 and 40 lie in the printable range 29 to 98 and dot 0 does not, which gives the one
  // warning; the empty line is the one blank.
  a.lines = {LineWithDots({29}), {}, LineWithDots({40}), LineWithDots({0})};
  testutil::TestSheet b;
  b.kind = 0x11;
  b.tape_mm = 9;
  b.mode = 0xC0;
  // This value must read as chain off and no-cut off, while 0x50 in the next test turns both on.
  b.advanced_mode = 0x08;
  b.margin_dots = 100;
  // Dots 40 and 87 are the first and last printable ones at 9 mm (40 + 48 - 1 = 87), so no warning
  // may follow.
  b.lines = {LineWithDots({40, 87})};
  const DecodedStream got = DecodeStream(testutil::Bytes(testutil::MakeJob({a, b})));
  // Stops the test here on a fault, before the sheets are indexed.
  ASSERT_TRUE(got.ok()) << FormatDecodeError(got.error);
  EXPECT_EQ(SummarizeSheet(got.sheets[0], 1, 2),
            "sheet 1 of 2: bytes 0 to 107 (108 bytes), ends with 0x0C\n"
            "  media:       tape, 12 mm (printable 70 dots, dots 29 to 98)\n"
            "  resolution:  180 dpi\n"
            "  mirror:      off\n"
            "  auto cut:    off\n"
            "  chain:       off\n"
            "  no-cut:      on\n"
            "  margin:      14 dots (1.98 mm)\n"
            "  compression: on (run-length)\n"
            "  lines:       4, 1 of them blank (label length 0.56 mm at 180 dpi)\n"
            "  warning:     dots outside the printable area: 1\n");
  EXPECT_EQ(SummarizeSheet(got.sheets[1], 2, 2),
            "sheet 2 of 2: bytes 108 to 202 (95 bytes), ends with 0x1A\n"
            "  media:       heat-shrink tube, 9 mm (printable 48 dots, dots 40 to 87)\n"
            "  resolution:  180 dpi\n"
            "  mirror:      on\n"
            "  auto cut:    on\n"
            "  chain:       off\n"
            "  no-cut:      off\n"
            "  margin:      100 dots (14.11 mm)\n"
            "  compression: on (run-length)\n"
            "  lines:       1, 0 of them blank (label length 0.14 mm at 180 dpi)\n");
}

// Uncompressed, each line takes 3 bytes of command and length plus 16 of data for 128 dots: 81 +
// 180 * 19 + 1 = 3502 bytes. A tape_mm of 4 is shown as 3.5 mm.
TEST(SheetSummaryTest, SaysWhatHighResolutionLeavesOpen) {
  testutil::TestSheet s;
  s.kind = 0x09;
  s.tape_mm = 4;
  s.advanced_mode = 0x50;
  s.margin_dots = 1800;
  s.compress = false;
  s.lines.assign(180, LineWithDots({60}));
  const DecodedStream got = DecodeStream(testutil::Bytes(testutil::MakeJob({s})));
  ASSERT_TRUE(got.ok()) << FormatDecodeError(got.error);
  EXPECT_EQ(SummarizeSheet(got.sheets[0], 1, 1),
            "sheet 1 of 1: bytes 0 to 3501 (3502 bytes), ends with 0x1A\n"
            "  media:       tape or heat-shrink tube (not told at high resolution), 3.5 mm (printable as on tape: "
            "24 dots, dots 52 to 75)\n"
            "  resolution:  high (360 or 720 dpi)\n"
            "  mirror:      off\n"
            "  auto cut:    off\n"
            "  chain:       on\n"
            "  no-cut:      on\n"
            "  margin:      1800 dots (254.00 mm)\n"
            "  compression: off\n"
            "  lines:       180, 0 of them blank (label length 25.40 mm at 180 dpi)\n");
}

}  // namespace
}  // namespace labelpreview
