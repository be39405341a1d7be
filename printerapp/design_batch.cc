// Filling a batch's templates from its table, row by row, with every
// refusal naming where it is: the table's line and column, or the
// template's line and the column of the field that cannot be filled.
#include "printerapp/design_batch.h"

#include "imaging/label_fields.h"

namespace printerapp {
namespace {

// The column (in characters, from 1) of the field of `text` that cannot be
// filled: each "{...}" tried alone. 1 when none fails alone (a stray brace).
int FieldColumn(std::string_view text, const labelimaging::FieldSource& source) {
  std::string filled, detail;
  int column = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '{') {
      ++i;
      column += 2;
      continue;
    }
    if (text[i] == '{') {
      const size_t end = text.find('}', i);
      if (end == std::string_view::npos) return column;
      if (!labelimaging::FillFields(text.substr(i, end - i + 1), source, &filled, &detail)) return column;
    }
    // Counted in characters: UTF-8 continuation bytes are no column.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return 1;
}

// "The text, line 2, column 5: ..." for the template that cannot be filled
// from the table's first row.
std::string TemplateMessage(std::string_view what, int line, std::string_view text,
                            const labelimaging::FieldSource& source, const std::string& detail) {
  std::string message = "The " + std::string(what);
  if (line > 0) message += ", line " + std::to_string(line);
  return message + ", column " + std::to_string(FieldColumn(text, source)) + ": " + detail;
}

// The label of one row: its lines (a cell's line breaks break the line)
// and its code's data filled. False with `message`.
// `base` is the design without its table and lines.
bool FillRow(const DesignDocument& batch, const DesignDocument& base, const labelimaging::FieldSource& source,
             int row_line, BatchLabel* label, std::string* message) {
  label->document = base;
  label->line = row_line;
  std::string filled, detail;
  for (size_t i = 0; i < batch.lines.size(); ++i) {
    if (!labelimaging::FillFields(batch.lines[i], source, &filled, &detail)) {
      *message = TemplateMessage("text", static_cast<int>(i) + 1, batch.lines[i], source, detail);
      return false;
    }
    size_t start = 0;
    for (size_t end; (end = filled.find('\n', start)) != std::string::npos; start = end + 1) {
      const size_t cr = end > start && filled[end - 1] == '\r' ? 1 : 0;
      label->document.lines.push_back(filled.substr(start, end - start - cr));
    }
    label->document.lines.push_back(filled.substr(start));
  }
  if (label->document.lines.size() > kMaxDesignLines) {
    *message = "The table, line " + std::to_string(row_line) + ": a label takes at most " +
               std::to_string(kMaxDesignLines) + " lines.";
    return false;
  }
  if (batch.has_code && !labelimaging::FillFields(batch.code_data, source, &label->document.code_data, &detail)) {
    *message = TemplateMessage("code data", 0, batch.code_data, source, detail);
    return false;
  }
  if (batch.has_code && label->document.code_data.empty()) {
    *message = "The table, line " + std::to_string(row_line) + ": the code's data is empty.";
    return false;
  }
  return true;
}

}  // namespace

labelimaging::TableFormat GuessTableFormat(std::string_view text) {
  const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
  const bool tsv = first.find('\t') != std::string_view::npos && first.find(',') == std::string_view::npos;
  return tsv ? labelimaging::TableFormat::kTsv : labelimaging::TableFormat::kCsv;
}

bool ExpandBatch(const DesignDocument& batch, const std::tm& date, size_t max_rows, std::vector<BatchLabel>* labels,
                 std::string* message) {
  labels->clear();
  labelimaging::BatchTable table;
  labelimaging::TableError error;
  if (!labelimaging::ReadBatchTable(batch.table, batch.table_format, true, &table, &error)) {
    *message = "The table, line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": " +
               error.what;
    return false;
  }
  if (table.rows.empty()) {
    *message = "The table has no rows under its header.";
    return false;
  }
  if (table.rows.size() > max_rows) {
    *message = "The table has " + std::to_string(table.rows.size()) + " rows, more than the " +
               std::to_string(max_rows) + " labels a job prints.";
    return false;
  }
  labelimaging::FieldSource source;
  source.names = &table.header;
  source.date = date;
  // Each label a copy of the design without the table it came from.
  DesignDocument base;
  base.has_code = batch.has_code;
  base.symbology = batch.symbology;
  base.copies = batch.copies;
  base.choices = batch.choices;
  labels->resize(table.rows.size());
  for (size_t i = 0; i < table.rows.size(); ++i) {
    source.cells = &table.rows[i].cells;
    source.serial = static_cast<long long>(i) + 1;
    if (!FillRow(batch, base, source, table.rows[i].line, &(*labels)[i], message)) {
      labels->clear();
      return false;
    }
  }
  return true;
}

std::string LabelCount(size_t count) { return std::to_string(count) + (count == 1 ? " label" : " labels"); }

}  // namespace printerapp
