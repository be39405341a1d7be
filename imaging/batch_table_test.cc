// The table reader on the tables people export: quoted commas, doubled
// quotes, line breaks in cells, CRLF line ends, and the mistakes it names by
// line and column.
#include "imaging/batch_table.h"

#include <gtest/gtest.h>

namespace labelimaging {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Drops the line numbers so that rows compare directly with nested literals.
Rows CellsOf(const BatchTable& table) {
  Rows rows;
  for (const TableRow& row : table.rows) rows.push_back(row.cells);
  return rows;
}

TEST(BatchTable, ReadsRfc4180Csv) {
  struct Case {
    std::string text;
    std::vector<std::string> header;
    Rows rows;
    std::vector<int> lines;
  } cases[] = {
      {"id,name\n1,Desk\n2,Chair\n", {"id", "name"}, {{"1", "Desk"}, {"2", "Chair"}}, {2, 3}},
      {"id,name\r\n1,\"Desk, oak\"\r\n", {"id", "name"}, {{"1", "Desk, oak"}}, {2}},
      {"a,b\n\"say \"\"hi\"\"\",x\n", {"a", "b"}, {{"say \"hi\"", "x"}}, {2}},
      {"a,b\n\"two\nlines\",x\n3,y", {"a", "b"}, {{"two\nlines", "x"}, {"3", "y"}}, {2, 4}},
      {"a,b\n\n,\n\n\"\",z\n", {"a", "b"}, {{"", ""}, {"", "z"}}, {3, 5}},
      {"\xef\xbb\xbfid , room\n7,Büro 3\n", {"id", "room"}, {{"7", "Büro 3"}}, {2}},
      {"only\n", {"only"}, {}, {}},
  };
  for (const Case& c : cases) {
    // ReadBatchTable appends rows without clearing old ones, so each case needs a fresh table.
    BatchTable table;
    TableError error;
    ASSERT_TRUE(ReadBatchTable(c.text, TableFormat::kCsv, true, &table, &error)) << c.text << error.what;
    EXPECT_EQ(table.header, c.header) << c.text;
    EXPECT_EQ(CellsOf(table), c.rows) << c.text;
    std::vector<int> lines;
    for (const TableRow& row : table.rows) lines.push_back(row.line);
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

// Quotes are ordinary characters in TSV and stay in the cell. Without a header the first row is
// data, yet still sets the column count.
TEST(BatchTable, TsvAndTablesWithoutAHeader) {
  BatchTable tsv;
  TableError error;
  ASSERT_TRUE(ReadBatchTable("id\tname\n1\t\"Desk, oak\"\n", TableFormat::kTsv, true, &tsv, &error));
  EXPECT_EQ(tsv.header, (std::vector<std::string>{"id", "name"}));
  EXPECT_EQ(CellsOf(tsv), (Rows{{"1", "\"Desk, oak\""}}));

  BatchTable bare;
  ASSERT_TRUE(ReadBatchTable("1,Desk\n2,Chair\n", TableFormat::kCsv, false, &bare, &error));
  EXPECT_TRUE(bare.header.empty());
  EXPECT_EQ(CellsOf(bare), (Rows{{"1", "Desk"}, {"2", "Chair"}}));
}

// A short row is reported at its first missing column, a long one at its first extra: both 3 here.
// An unclosed quote points back to the line where its field began. The bad bytes cover an
// impossible lead (ff), an overlong form (c0 af), the surrogate U+D800 (ed a0 80) and a sequence
// cut short (e2 82).
TEST(BatchTable, MistakesAreNamedByLineAndColumn) {
  struct Case {
    std::string text;
    int line, column;
    std::string what;
  } cases[] = {
      {"a,b,c\n1,2,3\n4,5\n", 3, 3, "the row has 2 columns, not 3"},
      {"a,b\n1,2,3\n", 2, 3, "the row has 3 columns, not 2"},
      {"a,b\n1,\"open\n\nstill open\n", 2, 2, "a quoted field that is never closed"},
      {"a,b\n1,\"x\"y\n", 2, 2, "text after the closing quote"},
      {"a,b\n1,x\"y\"\n", 2, 2, "a quote in a field that does not start with one"},
      {"a,b\n\"multi\nline\",ok\n1,\xff\n", 4, 2, "not UTF-8 text"},
      {"a,b\n1,\xc0\xaf\n", 2, 2, "not UTF-8 text"},
      {"a,b\n1,\xed\xa0\x80\n", 2, 2, "not UTF-8 text"},
      {"a,\xe2\x82\n", 1, 2, "not UTF-8 text"},
  };
  for (const Case& c : cases) {
    BatchTable table;
    TableError error;
    EXPECT_FALSE(ReadBatchTable(c.text, TableFormat::kCsv, true, &table, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_EQ(error.column, c.column) << c.text;
    EXPECT_EQ(error.what, c.what) << c.text;
  }
}

}  // namespace
}  // namespace labelimaging
