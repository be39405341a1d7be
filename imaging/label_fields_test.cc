// Filling label texts from a row, a serial number and a date.
#include "imaging/label_fields.h"

#include <gtest/gtest.h>

namespace labelimaging {
namespace {

TEST(LabelFields, FillsColumnsCountersAndDates) {
  const std::vector<std::string> names = {"id", "name", "date"};
  const std::vector<std::string> cells = {"A-7", "Desk, oak", "2020"};
  FieldSource row;
  row.cells = &cells;
  row.serial = 42;
  row.date.tm_year = 2026 - 1900;
  row.date.tm_mon = 2;
  row.date.tm_mday = 5;
  FieldSource named = row;
  named.names = &names;
  struct Case {
    const FieldSource* source;
    std::string text, filled;
  } cases[] = {
      {&named, "https://inv.example/{id}", "https://inv.example/A-7"},
      {&named, "{name} / {2} / {3}", "Desk, oak / Desk, oak / 2020"},
      {&named, "{date}", "2020"},  // the column comes first
      {&row, "{date}", "2026-03-05"},
      {&row, "{date:%d.%m.%Y}", "05.03.2026"},
      {&row, "Box {n}", "Box 42"},
      {&row, "{n:04}|{n:5}|{n:1}", "0042|   42|42"},
      {&row, "{{literal}} and }}", "{literal} and }"},
      {&row, "no fields", "no fields"},
  };
  for (const Case& c : cases) {
    std::string filled, detail;
    ASSERT_TRUE(FillFields(c.text, *c.source, &filled, &detail)) << c.text << ": " << detail;
    EXPECT_EQ(filled, c.filled) << c.text;
  }
}

TEST(LabelFields, UnknownFieldsAreNamed) {
  const std::vector<std::string> names = {"id", "name"};
  const std::vector<std::string> cells = {"1", "Desk"};
  FieldSource source;
  source.names = &names;
  source.cells = &cells;
  struct Case {
    std::string text, detail;
  } cases[] = {
      {"{room}", "no field {room} (the columns: \"id\", \"name\")"},
      {"{3}", "no column 3: the row has 2 columns"},
      {"{0}", "no column 0: the row has 2 columns"},
      {"{n:x}", "{n:x}: a serial number's width is 1 or 2 digits, as in {n:04}"},
      {"{id", "an unclosed {: write {{ for a brace"},
      {"id}", "a } without its {: write }} for a brace"},
  };
  for (const Case& c : cases) {
    std::string filled, detail;
    EXPECT_FALSE(FillFields(c.text, source, &filled, &detail)) << c.text;
    EXPECT_EQ(detail, c.detail) << c.text;
  }
}

}  // namespace
}  // namespace labelimaging
