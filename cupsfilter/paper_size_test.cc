// Tests of page sizes from paper information text and PPD areas.
#include "cupsfilter/paper_size.h"

#include <gtest/gtest.h>

namespace cupsfilter {
namespace {

// Table-driven checks that paper information text, PPD areas, identifiers and custom sizes give
// the right dots, millimetres and tape items. The lookup and narrowest-tape tests share this text,
// which holds the awkward cases: a carriage return after a length, a line without its second
// number, a key that extends another, and repeated keys whose later lines must lose. The other
// tests bring their own input.
constexpr char kPaperInf[] =
    "tzS9mm:\t50\t353\n"
    "tzS12mm:\t70\t353\n"
    "tzS12mmX:\t1\t1\n"
    "tzS18mm:\t112\t353\r\n"
    "tzS24mm:\t128\t353\n"
    "tzHS24mm:\t128\n"
    "TzL_tzS12mm__040A032A5F3C/Test:\t70\t353\n"
    "TzL_tzS12mm__040A032A5F3C/Dupe:\t1\t2\n"
    "tzS12mm:\t9\t9\n";

// "tzS12m" is the start of several keys and must still not be found, as a plain item needs the
// whole key. The identifier missing its last character fails because no slash follows it.
TEST(LookupPaperSize, Table) {
  struct Case {
    const char* media;
    PaperLookup result;
    int width, height;
  } cases[] = {
      {"tzS12mm", PaperLookup::kFound, 70, 353},  // the first line wins
      {"tzS18mm", PaperLookup::kFound, 112, 353},
      {"tzS9mm", PaperLookup::kFound, 50, 353},
      {"tzS12mmX", PaperLookup::kFound, 1, 1},
      {"tzS12m", PaperLookup::kNotFound, 0, 0},
      {"tzS6mm", PaperLookup::kNotFound, 0, 0},
      {"tzHS24mm", PaperLookup::kBadLine, 0, 0},
      {"TzL_tzS12mm__040A032A5F3C", PaperLookup::kFound, 70, 353},
      {"TzL_tzS12mm__040A032A5F3", PaperLookup::kNotFound, 0, 0},
      {"", PaperLookup::kNotFound, 0, 0},
  };
  for (const Case& c : cases) {
    PaperSize size;
    EXPECT_EQ(LookupPaperSize(kPaperInf, c.media, &size), c.result) << c.media;
    // The sizes in the rows that are not found or bad are not compared.
    if (c.result != PaperLookup::kFound) continue;
    EXPECT_EQ(size.width, c.width) << c.media;
    EXPECT_EQ(size.height, c.height) << c.media;
  }
}

// At 2.5 dots a point, 141.52 points are 353.8 lines and must be cut to 353, where rounding would
// give 354.
TEST(PaperSizeFromArea, PointsToDots) {
  struct Case {
    double right, top;
    int width, height;
  } cases[] = {
      {28.00, 141.52, 70, 353},   // 12 mm tape, 50 mm long
      {82.00, 198.12, 205, 495},  // 29 mm by 70 mm
      {51.20, 141.52, 128, 353},
  };
  for (const Case& c : cases) {
    // With left and bottom at 0, right and top are the width and length themselves.
    PpdArea area{"x", 0, 0, c.right, c.top};
    PaperSize size = PaperSizeFromArea(area);
    EXPECT_EQ(size.width, c.width) << c.right;
    EXPECT_EQ(size.height, c.height) << c.top;
  }
}

// The empty results cover an identifier without a tape name, a tape the table lacks, a bare item
// without the marker, and a name cut short.
TEST(TapeItemOfId, Table) {
  struct Case {
    const char* id;
    const char* item;
  } cases[] = {
      {"TzL_tzS12mm__040A032A5F3C", "tzS12mm"},
      {"TzL_tzS3.5mm_040A032A5F3C", "tzS3.5mm"},
      {"TzL_tzHS24mm_040A032A5F3C", "tzHS24mm"},
      {"TzL0A1D046A1B2C", ""},
      {"TzL_tzS36mm__040A032A5F3C", ""},
      {"tzS12mm", ""},
      {"TzL_tzS1", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TapeItemOfId(c.id), c.item) << c.id;
}

// 50 dots still fit the 50 of tzS9mm, and 51 moves on to the 70 of tzS12mm. 205 exceeds the widest
// line, 128, and falls back to it.
TEST(NarrowestTapeFor, Table) {
  struct Case {
    int width;
    const char* item;
  } cases[] = {{1, "tzS9mm"}, {50, "tzS9mm"}, {51, "tzS12mm"}, {85, "tzS18mm"}, {128, "tzS24mm"}, {205, "tzS24mm"}};
  for (const Case& c : cases) EXPECT_EQ(NarrowestTapeFor(kPaperInf, c.width), c.item) << c.width;
  // A heat-shrink tube is no standard tape, so its 28 dots do not count although they would hold
  // 10.
  EXPECT_EQ(NarrowestTapeFor("tzHS6mm:\t28\t353\n", 10), "");
}

// A newline in a name would start a line of its own in an rc file. The last two rows sit on either
// side of the length limit.
TEST(IsSafeMediaName, Table) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"tzS12mm", true},
      {"tzS3.5mm", true},
      {"TzL_tzS12mm__040A032A5F3C", true},
      {"", false},
      {"tzS12mm\nCopies=99", false},
      {"a/b", false},
      {"a b", false},
      {"a:b", false},
      {std::string(500, 'a'), true},
      {std::string(501, 'a'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeMediaName(c.name), c.ok) << c.name;
}

}  // namespace
}  // namespace cupsfilter

namespace cupsfilter {
namespace {

// Only whole points are drawn to a millimetre: 34x226 becomes 12 x 80, while 34.02x226.77 and the
// 11.99 given in mm stay as written.
TEST(ParseCustomSize, Table) {
  struct Case {
    const char* text;
    bool ok;
    double width, length;
  } cases[] = {
      {"Custom.12x80mm", true, 12, 80},
      {"Custom.11.99x80mm", true, 11.99, 80},
      {"Custom.1.2x8cm", true, 12, 80},
      {"Custom.1x2in", true, 25.4, 50.8},
      {"Custom.34x226", true, 12, 80},  // CUPS's whole points for 12 x 80 mm
      {"Custom.34.02x226.77", true, 34.02 * 25.4 / 72, 226.77 * 25.4 / 72},
      {"Custom.x80mm", false, 0, 0},
      {"Custom.12x-80mm", false, 0, 0},
      {"Custom.12mm", false, 0, 0},
      {"A4", false, 0, 0},
  };
  for (const Case& c : cases) {
    double w = 0, l = 0;
    EXPECT_EQ(ParseCustomSize(c.text, &w, &l), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_NEAR(w, c.width, 1e-6) << c.text;
    EXPECT_NEAR(l, c.length, 1e-6) << c.text;
  }
}

// 12.9 is 0.9 mm from the 12 mm tape and is taken; 13.2 is 1.2 mm away and is not. For a tube of
// 24 mm the tape of that width must not step in.
TEST(TapeForWidth, SnapsWithinOneMillimetre) {
  const char* paperinf = "tzS6mm:\t32\t353\ntzS12mm:\t70\t353\ntzS24mm:\t128\t353\ntzHS12mm:\t66\t353\n";
  EXPECT_EQ(TapeForWidth(paperinf, 11.99, false), "tzS12mm");
  EXPECT_EQ(TapeForWidth(paperinf, 12.9, false), "tzS12mm");
  EXPECT_EQ(TapeForWidth(paperinf, 13.2, false), "");
  EXPECT_EQ(TapeForWidth(paperinf, 12, true), "tzHS12mm");
  EXPECT_EQ(TapeForWidth(paperinf, 24, true), "");
  // The first width comes from the tape table, the second from the digits in the name.
  EXPECT_EQ(ItemWidthMm("tzS3.5mm"), 3.5);
  EXPECT_EQ(ItemWidthMm("tzFL21x45mm"), 21);
}

}  // namespace
}  // namespace cupsfilter
