// Fuzzes the batch table reader, which reads the CSV and TSV files users
// give labelprint's --from (and, later, the printer application's upload),
// and the field filling over its rows: every row read has the first row's
// number of cells, and a CSV table written back as RFC 4180 reads the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "imaging/batch_table.h"
#include "imaging/label_fields.h"

namespace {

[[noreturn]] void Fail(const std::string& what) { fuzzkit::Fail("batch_table_fuzz", what); }

std::string WrittenCsv(const labelimaging::BatchTable& table) {
  std::string text;
  auto row = [&](const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
      text += i == 0 ? "\"" : ",\"";
      for (char c : cells[i]) text += c == '"' ? std::string("\"\"") : std::string(1, c);
      text += "\"";
    }
    text += "\r\n";
  };
  if (!table.header.empty()) row(table.header);
  for (const labelimaging::TableRow& r : table.rows) row(r.cells);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the format and the header; the rest is the table.
  const labelimaging::TableFormat format =
      data[0] & 1 ? labelimaging::TableFormat::kTsv : labelimaging::TableFormat::kCsv;
  const bool header = (data[0] & 2) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  labelimaging::BatchTable table;
  labelimaging::TableError error;
  if (!labelimaging::ReadBatchTable(text, format, header, &table, &error)) {
    if (error.what.empty() || error.line < 1 || error.column < 1) Fail("an error without its place");
    return 0;
  }
  const size_t columns = header ? table.header.size() : table.rows.empty() ? 0 : table.rows[0].cells.size();
  for (const labelimaging::TableRow& row : table.rows) {
    if (row.cells.size() != columns) Fail("a row of another width");
    labelimaging::FieldSource source;
    source.names = &table.header;
    source.cells = &row.cells;
    std::string filled, detail;
    // The row's own cells as templates: any braces they hold are fields.
    for (const std::string& cell : row.cells) {
      if (!labelimaging::FillFields(cell, source, &filled, &detail) && detail.empty()) Fail("a field error unnamed");
    }
  }
  // Empty cells alone write back as a line of quotes that reads the same;
  // a header of spaces reads back trimmed, so only CSV without one is
  // compared.
  if (format == labelimaging::TableFormat::kCsv && !header && !table.rows.empty()) {
    labelimaging::BatchTable again;
    if (!labelimaging::ReadBatchTable(WrittenCsv(table), format, false, &again, &error)) {
      Fail("the written table is refused: " + error.what);
    }
    if (again.rows.size() != table.rows.size()) Fail("the written table has other rows");
    for (size_t i = 0; i < table.rows.size(); ++i) {
      if (again.rows[i].cells != table.rows[i].cells) Fail("the written table reads otherwise");
    }
  }
  return 0;
}
