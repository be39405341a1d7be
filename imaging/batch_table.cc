// The table reader: one pass over the text, a field at a time, counting
// lines so that an error can point at its place.
#include "imaging/batch_table.h"

namespace labelimaging {
namespace {

// The length of a valid UTF-8 sequence at `at`, 0 for a bad one (overlong
// forms, surrogates and values past U+10FFFF are bad).
size_t Utf8Length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned min = 0, value = 0;
  if (lead >= 0xc2 && lead <= 0xdf) length = 2, min = 0x80, value = lead & 0x1f;
  else if (lead >= 0xe0 && lead <= 0xef) length = 3, min = 0x800, value = lead & 0x0f;
  else if (lead >= 0xf0 && lead <= 0xf4) length = 4, min = 0x10000, value = lead & 0x07;
  else return 0;
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    value = (value << 6) | (byte(at + i) & 0x3f);
  }
  if (value < min || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  return length;
}

bool ValidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = Utf8Length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

class Reader {
 public:
  Reader(std::string_view text, TableFormat format) : text_(text), separator_(format == TableFormat::kCsv ? ',' : '\t'),
                                                     quoting_(format == TableFormat::kCsv) {}

  // The next row into `row`; false at the end or on an error (error_.what set).
  bool NextRow(TableRow* row) {
    // Empty lines (a line end alone) make no row.
    while (at_ < text_.size() && (text_[at_] == '\n' || text_.substr(at_, 2) == "\r\n")) {
      at_ += text_[at_] == '\n' ? 1 : 2;
      ++line_;
    }
    if (at_ >= text_.size()) return false;
    row->line = line_;
    row->cells.clear();
    for (;;) {
      std::string cell;
      if (!ReadField(&cell, static_cast<int>(row->cells.size()) + 1)) return false;
      row->cells.push_back(std::move(cell));
      if (at_ >= text_.size()) return true;
      const char end = text_[at_];
      if (end == separator_) {
        ++at_;
        continue;
      }
      at_ += end == '\r' ? 2 : 1;  // a line end, "\r\n" or "\n"
      ++line_;
      return true;
    }
  }

  const TableError& error() const { return error_; }

 private:
  bool Fail(int column, std::string what) {
    error_ = {line_, column, std::move(what)};
    return false;
  }

  bool AtLineEnd() const { return text_[at_] == '\n' || text_.substr(at_, 2) == "\r\n"; }

  // One field, up to (not over) its separator or line end.
  bool ReadField(std::string* cell, int column) {
    const int start_line = line_;
    if (quoting_ && at_ < text_.size() && text_[at_] == '"') {
      ++at_;
      for (;;) {
        if (at_ >= text_.size()) {
          line_ = start_line;
          return Fail(column, "a quoted field that is never closed");
        }
        const char c = text_[at_++];
        if (c == '"') {
          if (at_ < text_.size() && text_[at_] == '"') {
            cell->push_back('"');
            ++at_;
            continue;
          }
          break;
        }
        if (c == '\n') ++line_;
        cell->push_back(c);
      }
      if (at_ < text_.size() && text_[at_] != separator_ && !AtLineEnd()) {
        return Fail(column, "text after the closing quote");
      }
    } else {
      while (at_ < text_.size() && text_[at_] != separator_ && !AtLineEnd()) {
        if (quoting_ && text_[at_] == '"') return Fail(column, "a quote in a field that does not start with one");
        cell->push_back(text_[at_++]);
      }
    }
    if (!ValidUtf8(*cell)) {
      line_ = start_line;
      return Fail(column, "not UTF-8 text");
    }
    return true;
  }

  std::string_view text_;
  char separator_;
  bool quoting_;
  size_t at_ = 0;
  int line_ = 1;
  TableError error_;
};

}  // namespace

bool ReadBatchTable(std::string_view text, TableFormat format, bool has_header, BatchTable* table,
                    TableError* error) {
  // A byte order mark that some spreadsheets put first is no part of a name.
  if (text.substr(0, 3) == "\xef\xbb\xbf") text.remove_prefix(3);
  Reader reader(text, format);
  TableRow row;
  size_t columns = 0;
  bool first = true;
  while (reader.NextRow(&row)) {
    if (first) {
      columns = row.cells.size();
    } else if (row.cells.size() != columns) {
      const bool few = row.cells.size() < columns;
      *error = {row.line, static_cast<int>(few ? row.cells.size() + 1 : columns + 1),
                "the row has " + std::to_string(row.cells.size()) + " columns, not " + std::to_string(columns)};
      return false;
    }
    if (first && has_header) {
      // "id, name" names the columns "id" and "name".
      for (std::string& name : row.cells) {
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
      }
      table->header = row.cells;
    } else table->rows.push_back(row);
    first = false;
  }
  if (!reader.error().what.empty()) {
    *error = reader.error();
    return false;
  }
  return true;
}

}  // namespace labelimaging
