// A batch's labels filled from its table as labelprint fills them, and
// the refusals the page and the filter show naming the table's (or the
// template's) line and column.
#include "printerapp/design_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace printerapp {
namespace {

// Empty `data` makes a batch without a code, so one helper serves both kinds of case.
DesignDocument Batch(std::vector<std::string> lines, std::string data, std::string table) {
  DesignDocument batch;
  batch.lines = std::move(lines);
  // Read before the next line moves `data` away; a moved-from string could no longer tell whether
  // there was a code.
  batch.has_code = !data.empty();
  batch.code_data = std::move(data);
  batch.table = std::move(table);
  // Guessed from the stored table, because the parameter has already been moved from.
  batch.table_format = GuessTableFormat(batch.table);
  return batch;
}

std::tm Date() {
  std::tm date{};
  // std::tm counts years from 1900 and months from 0, so month 11 is December and {date} fills as
  // 2026-12-18.
  date.tm_year = 2026 - 1900;
  date.tm_mon = 11;
  date.tm_mday = 18;
  return date;
}

TEST(DesignBatch, FillsALabelARow) {
  const struct {
    DesignDocument batch;
    // One inner list for each expected label, in the order of the table's rows.
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> data;
    std::vector<int> table_lines;
  } cases[] = {
      {Batch({"{name}", "room {room}"}, "https://inv.example/{id}",
             "id,name,room\n17,\"Smith, J.\",A1\n18,Lee,B2\n"),
       {{"Smith, J.", "room A1"}, {"Lee", "room B2"}},
       {"https://inv.example/17", "https://inv.example/18"},
       {2, 3}},
      // TSV, by column number and serial; a cell's line break breaks the line.
      {Batch({"{2} #{n:03}"}, "", "id\tname\r\n1\tDesk\r\n2\tChair\r\n"),
       {{"Desk #001"}, {"Chair #002"}},
       {"", ""},
       {2, 3}},
      {Batch({"{name}", "{date}"}, "", "name\n\"two\nlines\"\n"), {{"two", "lines", "2026-12-18"}}, {""}, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.batch.table);
    std::vector<BatchLabel> labels;
    std::string message;
    ASSERT_TRUE(ExpandBatch(c.batch, Date(), kMaxBatchLabels, &labels, &message)) << message;
    // Stops the test here on a wrong count, as the loop below indexes the expected lists by label.
    ASSERT_EQ(labels.size(), c.lines.size());
    for (size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i].document.lines, c.lines[i]);
      EXPECT_EQ(labels[i].document.code_data, c.data[i]);
      EXPECT_EQ(labels[i].line, c.table_lines[i]);
      EXPECT_TRUE(labels[i].document.table.empty());  // each label is a design of its own
      EXPECT_EQ(labels[i].document.has_code, c.batch.has_code);
    }
  }
}

// Columns count characters from 1 and point at the opening brace: in "in {room}" the brace is the
// 4th character. "Ü" is two bytes but one column, which puts {nope} at column 10, not 11.
TEST(DesignBatch, RefusalsNameTheLineAndColumn) {
  const struct {
    DesignDocument batch;
    size_t max_rows;
    const char* message;
  } cases[] = {
      {Batch({"{name}", "in {room}"}, "", "id,name\n1,A\n"), kMaxBatchLabels,
       "The text, line 2, column 4: no field {room}"},
      {Batch({"{name}"}, "https://x/{idd}", "id,name\n1,A\n"), kMaxBatchLabels,
       "The code data, column 11: no field {idd}"},
      {Batch({"Ü {name} {nope}"}, "", "name\nA\n"), kMaxBatchLabels, "The text, line 1, column 10: no field {nope}"},
      {Batch({"{name}"}, "", "id,name\n1,A\n2\n"), kMaxBatchLabels,
       "The table, line 3, column 2: the row has 1 columns, not 2"},
      {Batch({"{name}"}, "", "id,name\n1,\xff\n"), kMaxBatchLabels, "The table, line 2, column 2: not UTF-8 text"},
      {Batch({"{name}"}, "", "id,name\n1,\"open\n2,B\n"), kMaxBatchLabels,
       "The table, line 2, column 2: a quoted field that is never closed"},
      {Batch({"{name}"}, "", "name\n"), kMaxBatchLabels, "The table has no rows under its header."},
      {Batch({"{name}"}, "", "name\na\nb\nc\n"), 2, "The table has 3 rows, more than the 2 labels a job prints."},
      {Batch({"{name}"}, "{name}", "name\na\n\"\"\n"), kMaxBatchLabels, "The table, line 3: the code's data is empty."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<BatchLabel> labels;
    std::string message;
    EXPECT_FALSE(ExpandBatch(c.batch, Date(), c.max_rows, &labels, &message));
    // Only the start is compared, so the detail may go on after the expected words.
    EXPECT_TRUE(message.starts_with(c.message)) << message;
    EXPECT_TRUE(labels.empty());
  }
}

TEST(DesignBatch, GuessesTheFormatFromTheFirstLine) {
  // The comma in the second line doesn't count, since only the first line is looked at.
  EXPECT_EQ(GuessTableFormat("a\tb\n1,2\t3\n"), labelimaging::TableFormat::kTsv);
  // With both a tab and a comma in the first line, the comma wins.
  EXPECT_EQ(GuessTableFormat("a,b\t\n"), labelimaging::TableFormat::kCsv);
  EXPECT_EQ(GuessTableFormat("a\n1\t2\n"), labelimaging::TableFormat::kCsv);
  EXPECT_EQ(LabelCount(1), "1 label");
  EXPECT_EQ(LabelCount(12), "12 labels");
}

}  // namespace
}  // namespace printerapp
