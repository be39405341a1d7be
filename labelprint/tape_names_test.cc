// Tape names as people say them, and the list an unknown one gets.
#include "labelprint/tape_names.h"

#include <gtest/gtest.h>

namespace labelprint {
namespace {

// Runs spoken tape and label names through the lookups and compares the table identifiers they
// yield, then checks the wording built back from table entries. Each test walks a local case table
// and streams the input into the failure message, so one bad row is named and the rest still run.
TEST(TapeNames, ReadsTheWaysPeopleSayATape) {
  // A bare width means plain tape, and a tube must be asked for. "3.5mm tube" finds nothing
  // instead of falling back to the 3.5 mm tape.
  struct Case {
    std::string said;
    const char* tape;  // nullptr: no tape
  } cases[] = {
      {"12", "tzS12mm"},          {"12mm", "tzS12mm"},        {"12 mm", "tzS12mm"},
      {"12 MM tape", "tzS12mm"},  {"tzS12mm", "tzS12mm"},     {"s24mm", "tzS24mm"},
      {"3.5", "tzS3.5mm"},        {"3.5mm", "tzS3.5mm"},      {"12mm tube", "tzHS12mm"},
      {"hs12mm", "tzHS12mm"},     {"HS 12 mm", "tzHS12mm"},   {"tzHS24mm", "tzHS24mm"},
      {"9 mm heat-shrink tube", "tzHS9mm"},
      {"13mm", nullptr},          {"3.5mm tube", nullptr},    {"12mm paper", nullptr},
      {"", nullptr},              {"mm", nullptr},            {"tzS99mm", nullptr},
      {"1.2.3", nullptr},
  };
  for (const Case& c : cases) {
    const labelimaging::Tape* tape = TapeOfName(c.said);
    // EXPECT_STREQ accepts two null pointers as equal and null against text as different, so rows
    // expecting no tape need no branch.
    EXPECT_STREQ(tape == nullptr ? nullptr : tape->name, c.tape) << c.said;
  }
}

TEST(TapeNames, DieCutLabelsByTheirSize) {
  struct Case {
    std::string said;
    const char* item;  // nullptr: none
  } cases[] = {
      {"21x45", "tzFL21x45mm"},   {"21 x 45mm", "tzFL21x45mm"}, {"21 x 45 mm", "tzFL21x45mm"},
      {"FL 21x45 mm", "tzFL21x45mm"}, {"tzFL21x45mm", "tzFL21x45mm"}, {"21X45 label", "tzFL21x45mm"},
      {"21x46", nullptr},         {"45x21", nullptr},            {"12", nullptr},
      {"x45", nullptr},           {"21x", nullptr},
  };
  for (const Case& c : cases) {
    const labelimaging::MediaSpec* die_cut = DieCutOfName(c.said);
    // Null becomes "none" first, because a std::string cannot be built from a null pointer.
    EXPECT_EQ(die_cut == nullptr ? std::string("none") : std::string(die_cut->name),
              c.item == nullptr ? std::string("none") : std::string(c.item))
        << c.said;
  }
  const labelimaging::MediaSpec& label = *DieCutOfName("21x45");
  // The label is 21 mm wide yet its raster tape is the 18 mm one, so matching widths would not
  // find it.
  EXPECT_STREQ(TapeOfDieCut(label)->name, "tzS18mm");
  EXPECT_EQ(DieCutWords(label), "21 x 45 mm die-cut label");
}

TEST(TapeNames, AnUnknownTapeListsTheModelsTapes) {
  // The models cover lists of three, two and one kinds of media, which differ in commas and "and".
  struct Case {
    std::string model, text;
  } cases[] = {
      {"", "no tape \"13mm\": the lw4100dx takes 3.5, 6, 9, 12, 18, 24 mm tape, 6, 9, 12, 18, 24 mm heat-shrink "
           "tube and 21x45 mm die-cut labels (--list-tapes)"},
      {"lwe500", "no tape \"13mm\": the lwe500 takes 3.5, 6, 9, 12, 18, 24 mm tape and 6, 9, 12, 18, 24 mm "
                 "heat-shrink tube (--list-tapes)"},
      {"lwv100", "no tape \"13mm\": the lwv100 takes 3.5, 6, 9, 12 mm tape (--list-tapes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnknownTapeText("13mm", c.model), c.text) << c.model;
  EXPECT_EQ(TapeWords(*labelimaging::FindTape("tzHS6mm")), "6 mm heat-shrink tube");
  EXPECT_EQ(TapeWords(*labelimaging::FindTape("tzS3.5mm")), "3.5 mm tape");
}

}  // namespace
}  // namespace labelprint
