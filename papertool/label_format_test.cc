// Identifier forming, the tape width table, conversions and line texts.
#include "papertool/label_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "tests/testutil.h"

namespace papertool {
namespace {

// After the tape name come two digits each of name length and width, three of length, one of
// seconds and four of microseconds. The cases overflow the last three on purpose: length 4166
// keeps 70 (046), 1234567 seconds keep 7, and 999999 microseconds (F423F) keep 423F.
TEST(LabelFormatId, FormsTheFieldsInUpperCaseHex) {
  struct Case {
    const char* tape;
    size_t name_length;
    int64_t width, length, seconds, micros;
    const char* expected;
  } cases[] = {
      // The worked example: "Test" on 12 mm tape, 50 mm long, time digits A and 5F3C.
      {"_tzS12mm__", 4, 10, 50, 10, 0x5F3C, "TzL_tzS12mm__040A032A5F3C"},
      {"_tzHS12mm_", 32, 9, 500, 1234567, 999999, "TzL_tzHS12mm_2009"
                                                   "1F4"
                                                   "7"
                                                   "423F"},
      {"_tzS3.5mm_", 1, 2, 4096 + 70, 16, 65536 + 1, "TzL_tzS3.5mm_010204600001"},
      // Without a tape name: the CUPS tool's own and the kd-series identifiers.
      {"", 16, 29, 70, 31, 0xABCDE, "TzL101D046FBCDE"},
  };
  for (const Case& c : cases) {
    std::string id = FormLabelFormatId(c.tape, c.name_length, c.width, c.length, {c.seconds, c.micros});
    EXPECT_EQ(id, c.expected) << c.tape << " " << c.name_length;
  }
  // "TzL" and twelve hex digits make 15 characters; the padded tape name adds ten.
  EXPECT_EQ(FormLabelFormatId("_tzS12mm__", 4, 10, 50, {10, 0x5F3C}).size(), 25u);
  EXPECT_EQ(FormLabelFormatId("", 4, 29, 70, {10, 0x5F3C}).size(), 15u);
}

// 100 and 101 microseconds end in 0064 and 0065, so the last digit alone separates these two
// identifiers.
TEST(LabelFormatId, ClockDigitsTellEqualFormatsApart) {
  EXPECT_NE(FormLabelFormatId("_tzS12mm__", 4, 10, 50, {1, 100}),
            FormLabelFormatId("_tzS12mm__", 4, 10, 50, {1, 101}));
  // The reading is the wall clock to the microsecond: it falls between two
  // readings of the system clock taken around it.
  const auto micros = [](std::chrono::system_clock::time_point t) {
    // The cast drops anything below a microsecond, so the bounds are as coarse as the reading and
    // may equal it.
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  };
  const int64_t before = micros(std::chrono::system_clock::now());
  ClockReading clock;
  // Stops the test here, since comparing a clock that was not read would say nothing.
  ASSERT_TRUE(ReadClock(&clock));
  const int64_t after = micros(std::chrono::system_clock::now());
  // A full second left in this field would mean the seconds were not carried.
  EXPECT_LT(clock.microseconds, 1'000'000);
  EXPECT_LE(before, clock.seconds * 1'000'000 + clock.microseconds);
  EXPECT_GE(after, clock.seconds * 1'000'000 + clock.microseconds);
}

// Covers widths on, between and beyond the table's limits for both kinds. The dots come from the
// imaging core's tape table, so a change there shows up here too.
TEST(TapeWidthTable, PicksTheFirstRowThatTakesTheWidth) {
  struct Case {
    int64_t width;
    bool heat_shrink;
    const char* tape;  // nullptr: no row
    int64_t printable_mm, dots;
  } cases[] = {
      {1, false, "_tzS3.5mm_", 2, 24},  {3, false, "_tzS3.5mm_", 2, 24},   {5, false, "_tzS3.5mm_", 2, 24},
      {6, false, "_tzS6mm___", 4, 32},  {7, false, "_tzS9mm___", 7, 50},   {10, false, "_tzS12mm__", 10, 70},
      {12, false, "_tzS12mm__", 10, 70}, {13, false, "_tzS18mm__", 16, 112}, {24, false, "_tzS24mm__", 22, 128},
      {25, false, nullptr, 0, 0},       {36, false, nullptr, 0, 0},         {3, true, "_tzHS6mm__", 4, 28},
      {9, true, "_tzHS9mm__", 7, 48},   {12, true, "_tzHS12mm_", 9, 66},    {18, true, "_tzHS18mm_", 15, 106},
      {24, true, "_tzHS24mm_", 18, 128}, {25, true, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    const TapeWidthRow* row = PickTapeWidthRow(c.width, c.heat_shrink);
    // A copy, because the fit writes to its argument and the requested width is still needed
    // below.
    int64_t fitted = c.width;
    // Comparing addresses works because both calls return pointers into the one static table.
    EXPECT_EQ(FitWidthToTape(&fitted, c.heat_shrink), row) << c.width;
    if (c.tape == nullptr) {
      EXPECT_EQ(row, nullptr) << c.width;
      // A width that no tape takes must come back unchanged.
      EXPECT_EQ(fitted, c.width);
      continue;
    }
    // The checks below read through the row, so a missing one has to end the test.
    ASSERT_NE(row, nullptr) << c.width;
    // The fit only narrows: 12 on standard tape becomes 10, but 3 on the 6 mm tube stays 3
    // although 4 could be printed.
    EXPECT_EQ(fitted, std::min(c.width, c.printable_mm)) << c.width;
    EXPECT_STREQ(row->tape_name, c.tape) << c.width;
    EXPECT_EQ(row->printable_mm, c.printable_mm) << c.width;
    EXPECT_EQ(row->printable_dots, c.dots) << c.width;
  }
  // The 25-character identifier length rests on this.
  for (const TapeWidthRow& row : TapeWidthTable()) EXPECT_EQ(std::string(row.tape_name).size(), 10u);
  EXPECT_EQ(TapeWidthTable().size(), 11u);
}

// Tests each limit and the value just past it; 1000 mm stays whole on standard tape and drops to
// 500 on tube.
TEST(TapeWidthTable, LengthsAreHeldWithinWhatTheTapeTakes) {
  struct Case {
    int64_t length;
    bool heat_shrink;
    int64_t fitted;
  } cases[] = {{1, false, 4}, {4, false, 4}, {50, false, 50}, {1000, false, 1000}, {1001, false, 1000},
               {1, true, 4},  {500, true, 500}, {501, true, 500}, {1000, true, 500}};
  for (const Case& c : cases) EXPECT_EQ(FitLengthToTape(c.length, c.heat_shrink), c.fitted) << c.length;
  EXPECT_TRUE(IsHeatShrinkName("Tube HS12"));
  EXPECT_TRUE(IsHeatShrinkName("hs"));
  // Only "HS" and "hs" count, not mixed case.
  EXPECT_FALSE(IsHeatShrinkName("Hs Box"));
}

// The first two identifiers differ just in the tape name, and their 70 and 66 dots show that 12 mm
// tape and 12 mm tube are not confused.
TEST(TapeWidthTable, FindsTheTapeNamedInsideAnIdentifier) {
  EXPECT_EQ(FindTapeInText("TzL_tzS12mm__040A032A5F3C")->printable_dots, 70);
  EXPECT_EQ(FindTapeInText("TzL_tzHS12mm_040A032A5F3C")->printable_dots, 66);
  // Also pins the table order: 24 mm is the last of the six standard rows.
  EXPECT_EQ(FindTapeInText("x_tzS24mm__"), &TapeWidthTable()[5]);
  // An identifier formed without a tape name finds no row, and the caller has to expect nullptr.
  EXPECT_EQ(FindTapeInText("TzL041D046A5F3C"), nullptr);
  EXPECT_EQ(FindTapeInText(""), nullptr);
}

TEST(Conversions, UseTheLabelDivisorForLengthsAndPointsForThePpd) {
  // 29 mm x 70 mm added to a CUPS queue alone.
  EXPECT_EQ(DotsFromBareWidth(29), 205);
  EXPECT_EQ(DotsFromBareWidth(0), 0);
  char buf[64];
  // Compares with two decimals, the precision ImagingAreaEntry writes, so floating-point noise
  // cannot fail a check. The result is a copy, so reusing the buffer is harmless.
  auto two = [&buf](double v) {
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return std::string(buf);
  };
  EXPECT_EQ(two(PrintableWidthPoints(205)), "82.00");
  // 205 and 20 dots are 225, or 1.25 inches at 180 dpi, which is 90 points.
  EXPECT_EQ(two(PaperWidthPoints(205)), "90.00");
  EXPECT_EQ(two(LengthPoints(70)), "198.12");
  // 12 mm tape, 50 mm long.
  EXPECT_EQ(two(PrintableWidthPoints(70)), "28.00");
  EXPECT_EQ(two(PaperWidthPoints(70)), "36.00");
  EXPECT_EQ(two(LengthPoints(50)), "141.52");
  EXPECT_EQ(LengthDots180(50), 353);  // 25.4 would give 354
  // The divisor shows more on long labels: 25.4 would give 7086.
  EXPECT_EQ(LengthDots180(1000), 7075);
  EXPECT_EQ(LengthDots180(4), 28);
  // kd-series values at 300 dpi.
  EXPECT_EQ(KdWidthDots300(29), 306);
  EXPECT_EQ(KdLengthDots300(90), 990);
  // One millimetre below zero is about -11.8 dots; cutting towards zero gives -11, where rounding
  // down would give -12.
  EXPECT_EQ(KdWidthDots300(2), -11);
  // Absurd lengths saturate instead of overflowing.
  EXPECT_EQ(LengthDots180(INT64_MAX), INT64_MAX);
}

// The entries are compared byte for byte, so tabs, decimals and the line end all count.
TEST(LineWriters, WriteTheExampleLinesExactly) {
  const std::string id = "TzL_tzS12mm__040A032A5F3C";
  EXPECT_BYTES_EQ("TzL_tzS12mm__040A032A5F3C/Test\n", FuncFileEntry(id, "Test"));
  EXPECT_BYTES_EQ("TzL_tzS12mm__040A032A5F3C/Test:\t70\t353\n", PaperInfEntry(id, "Test", 70, LengthDots180(50)));
  EXPECT_BYTES_EQ("TzL_tzS12mm__040A032A5F3C:\t0.00\t0.00\t28.00\t141.52\n",
                  ImagingAreaEntry(id, PrintableWidthPoints(70), LengthPoints(50)));
  // Negative dots are written as they are, and spaces in a name are kept.
  EXPECT_BYTES_EQ("TzL101D046A5F3C/My Label 1:\t-11\t990\n", PaperInfEntry("TzL101D046A5F3C", "My Label 1", -11, 990));
  EXPECT_EQ(RcDefaultLine(ModelClass::kTape), "Media=tzS12mm\n");
  // All kd models share one default line.
  for (ModelClass kd : {ModelClass::kKd220, ModelClass::kKd250, ModelClass::kKd350ex}) {
    EXPECT_EQ(RcDefaultLine(kd), "MediaSize=29X1\n");
  }
}

TEST(Names, RefuseControlCharactersAndColons) {
  struct Case {
    // A std::string rather than a char pointer, so that the case with a zero byte inside keeps all
    // five of its bytes.
    std::string name;
    bool safe;
  } cases[] = {
      {"Test", true},        {"New Label Format", true}, {"HS12mmx50mm", true}, {"a\"b'c", true},
      {"bad\nname", false},  {"tab\there", false},       {"del\x7f", false},    {"c:d", false},
      {std::string("nul\0x", 5), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeLabelName(c.name), c.safe) << c.name;
  // A colon is refused in label names only; the LPRng tool checks printer names with this function
  // alone, so they may hold one.
  EXPECT_FALSE(HasControlCharacter("LW-4100DX:x"));
  EXPECT_TRUE(HasControlCharacter("LW\r"));
}

// Signs and leading spaces are not skipped, so "-5" and " 5" give 0, which the LPRng tool refuses
// as a width or length. "3.5" gives 3, which still picks the 3.5 mm tape.
TEST(Numbers, ReadTheLeadingDigitsOnly) {
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {
      {"12", 12},   {"3.5", 3},     {"50mm", 50}, {"", 0}, {"mm", 0}, {"-5", 0}, {"+5", 0}, {" 5", 0},
      {"0012", 12}, {"99999999999999999999999999999999", INT64_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLeadingDecimal(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace papertool
