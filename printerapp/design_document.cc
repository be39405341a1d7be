// The "Print a label" page's document format: writing and strict reading.
#include "printerapp/design_document.h"

#include <string>

namespace printerapp {
namespace {

// Converts a DesignDocument to line-based text and back, splits typed text into label lines, and
// builds the design that gets drawn. FormatDesign writes a first line naming the version, then
// entries of a key, a space and a value. ParseDesign has ParseInto read such text into a fresh
// document, entry by entry, and passes that on only on success. Escape and Unescape are inverses,
// so a line feed inside a value cannot end its entry early.
constexpr std::string_view kMagic = "labelprint-design 1";
// Must be as long as kMagic, since ParseInto measures either first line with kMagic.size().
constexpr std::string_view kBatchMagic = "labelprint-design 2";

// Works on single bytes, which suits UTF-8: no byte of a multibyte character equals one of the
// three escaped ones. A value can at most double in size.
std::string Escape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// On false, `out` may hold the part read so far.
bool Unescape(std::string_view value, std::string* out) {
  out->clear();
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      *out += value[i];
      continue;
    }
    // Steps onto the escaped character; a backslash that ends the value has none.
    if (++i == value.size()) return false;
    switch (value[i]) {
      case '\\':
        *out += '\\';
        break;
      case 'n':
        *out += '\n';
        break;
      case 'r':
        *out += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

// 1..kMaxDesignCopies in decimal digits, no sign, no leading zero.
bool ParseCopies(const std::string& value, int* copies) {
  // Three digits at most keep the sum below from overflowing, and refusing a first zero rules out
  // "02" as well as 0.
  if (value.empty() || value.size() > 3 || value[0] == '0') return false;
  int number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return false;
    // For "12" the number goes 0, 1, 12.
    number = number * 10 + (c - '0');
  }
  if (number > kMaxDesignCopies) return false;
  *copies = number;
  return true;
}

}  // namespace

// Does not check the document: for ParseDesign to take the text back, a code needs data and the
// size limits must hold.
std::string FormatDesign(const DesignDocument& document) {
  std::string text(document.table.empty() ? kMagic : kBatchMagic);
  text += '\n';
  // Zero is expressed by leaving the entry out, as the reader refuses "copies 0".
  if (document.copies > 0) text += "copies " + std::to_string(document.copies) + '\n';
  text += FormatChoices(document.choices);
  if (document.has_code) {
    text += "code ";
    text += labelimaging::SymbologyName(document.symbology);
    text += "\ndata " + Escape(document.code_data) + '\n';
  }
  for (const std::string& line : document.lines) text += "line " + Escape(line) + '\n';
  if (!document.table.empty()) {
    text += document.table_format == labelimaging::TableFormat::kTsv ? "table tsv\n" : "table csv\n";
    // Escaping puts the whole table on one line, however many rows it has.
    text += "rows " + Escape(document.table) + '\n';
  }
  return text;
}

namespace {

// Needs a default document, because has_code, copies and table double as marks that their key was
// seen. On an error it leaves the document partly filled.
DesignParse ParseInto(std::string_view text, DesignDocument* document) {
  if (text.size() > kMaxDesignBytes) return DesignParse::kTooLarge;
  const bool batch = text.starts_with(kBatchMagic);
  // The order matters: the character after the first line is looked at only once the text is known
  // to be longer. "labelprint-design 12" fails here, its next character being '2'.
  if ((!text.starts_with(kMagic) && !batch) || text.size() == kMagic.size() || text[kMagic.size()] != '\n') {
    return DesignParse::kNotADesign;
  }
  text.remove_prefix(kMagic.size() + 1);
  bool has_data = false;
  bool has_format = false;
  unsigned choices_seen = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return DesignParse::kMalformed;  // every entry ends its line
    const std::string_view entry = text.substr(0, end);
    text.remove_prefix(end + 1);
    // Only the first space separates, so "line PORT 17" has the value "PORT 17" and "line " an
    // empty one.
    const size_t space = entry.find(' ');
    if (space == std::string_view::npos) return DesignParse::kMalformed;
    const std::string_view key = entry.substr(0, space);
    std::string value;
    if (!Unescape(entry.substr(space + 1), &value)) return DesignParse::kMalformed;
    // Layout choices are tried first; a key that is none of them goes on to the tests below.
    const ChoiceRead choice = ReadChoice(key, value, &document->choices, &choices_seen);
    if (choice == ChoiceRead::kBad) return DesignParse::kMalformed;
    if (choice == ChoiceRead::kOk) continue;
    if (key == "line") {
      // Checked before adding, so 64 lines pass and the 65th is refused.
      if (document->lines.size() == kMaxDesignLines) return DesignParse::kTooLarge;
      document->lines.push_back(std::move(value));
    } else if (key == "code") {
      if (document->has_code || !labelimaging::ParseSymbology(value, &document->symbology)) {
        return DesignParse::kMalformed;
      }
      document->has_code = true;
    } else if (key == "copies") {
      if (document->copies != 0 || !ParseCopies(value, &document->copies)) return DesignParse::kMalformed;
    } else if (batch && key == "table") {
      // In a version 1 document this key and "rows" fall through to the final refusal.
      if (has_format || (value != "csv" && value != "tsv")) return DesignParse::kMalformed;
      document->table_format = value == "tsv" ? labelimaging::TableFormat::kTsv : labelimaging::TableFormat::kCsv;
      // Needs its own flag, as kCsv is also the value of an unset format.
      has_format = true;
    } else if (batch && key == "rows") {
      if (!document->table.empty() || value.empty()) return DesignParse::kMalformed;
      // Measured after unescaping, so this limits the table itself, not its longer written form.
      if (value.size() > kMaxTableBytes) return DesignParse::kTooLarge;
      document->table = std::move(value);
    } else if (key == "data") {
      if (has_data) return DesignParse::kMalformed;
      document->code_data = std::move(value);
      has_data = true;
    } else {
      return DesignParse::kMalformed;
    }
  }
  // Data without a code, or a code without data, is no design the page writes.
  if (has_data != document->has_code || (has_data && document->code_data.empty())) return DesignParse::kMalformed;
  // A version 2 document is a batch: its table and the table's format.
  if (batch != has_format || batch == document->table.empty()) return DesignParse::kMalformed;
  return DesignParse::kOk;
}

}  // namespace

DesignParse ParseDesign(std::string_view text, DesignDocument* document) {
  DesignDocument read;
  const DesignParse result = ParseInto(text, &read);
  // A refused document leaves nothing of itself behind.
  *document = result == DesignParse::kOk ? std::move(read) : DesignDocument{};
  return result;
}

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      // A moved-from string has unspecified contents, so it is emptied before reuse.
      line.clear();
      // Takes CR LF as one line end; otherwise "one\r\ntwo" would gain a blank line in the middle.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // The text after the last line end, possibly empty. Empty input thus gives one blank line, which
  // the next step drops.
  lines.push_back(std::move(line));
  while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos) lines.pop_back();
  return lines;
}

// Copies and the table are not carried over, and any {fields} in the lines stay as written.
labelimaging::LabelDesign LabelDesignOf(const DesignDocument& document) {
  labelimaging::LabelDesign design;
  design.lines = document.lines;
  if (document.has_code) design.codes.push_back({document.symbology, document.code_data});
  ApplyChoices(document.choices, &design);
  return design;
}

}  // namespace printerapp
