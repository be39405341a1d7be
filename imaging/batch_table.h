// A batch's table as people keep it in a spreadsheet: CSV (RFC 4180: quoted
// fields with commas, doubled quotes and line breaks) or TSV (tab between
// fields, no quoting), text in and rows out, every cell checked for UTF-8.
// labelprint's --from and the printer application's batch upload read
// their tables with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace labelimaging {

enum class TableFormat { kCsv, kTsv };

struct TableRow {
  int line = 0;  // the line of the text the row starts on, from 1
  std::vector<std::string> cells;
};

struct BatchTable {
  std::vector<std::string> header;  // the column names; empty without a header row
  std::vector<TableRow> rows;       // the rows after the header
};

// Where a table is wrong and what: "line 4, column 2: a quote in an
// unquoted field".
struct TableError {
  int line = 0;
  int column = 0;
  std::string what;
};

// Reads `text`. With `has_header` its first row names the columns. Empty
// lines are left out; every row must have as many cells as the first. False
// with `error` (the table is then left half read).
bool ReadBatchTable(std::string_view text, TableFormat format, bool has_header, BatchTable* table,
                    TableError* error);

}  // namespace labelimaging
