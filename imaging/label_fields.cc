// Filling a label text's fields: a scan for braces, each field looked up by
// name (the table's columns first, so that a column called "date" is the
// column), by position, or as the serial number or the date.
#include "imaging/label_fields.h"

#include <cstdio>
#include <cstdlib>

namespace labelimaging {
namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string ColumnList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  return list;
}

// "{n}" or "{n:04}" ("{n:4}" pads with spaces).
bool Serial(std::string_view format, long long serial, std::string* out) {
  if (format.empty()) {
    *out += std::to_string(serial);
    return true;
  }
  if (!AllDigits(format) || format.size() > 2) return false;
  const int width = std::atoi(std::string(format).c_str());
  char text[64];
  std::snprintf(text, sizeof text, format[0] == '0' ? "%0*lld" : "%*lld", width, serial);
  *out += text;
  return true;
}

bool Date(std::string_view format, const std::tm& date, std::string* out) {
  const std::string pattern = format.empty() ? "%Y-%m-%d" : std::string(format);
  char text[256];
  const size_t length = std::strftime(text, sizeof text, pattern.c_str(), &date);
  if (length == 0 && !pattern.empty()) return false;
  out->append(text, length);
  return true;
}

// One field's value by its name (what stands between the braces).
bool Field(std::string_view field, const FieldSource& source, std::string* out, std::string* detail) {
  const std::string_view name = field.substr(0, field.find(':'));
  const std::string_view format = name.size() < field.size() ? field.substr(name.size() + 1) : std::string_view();
  if (source.names != nullptr && source.cells != nullptr) {
    for (size_t i = 0; i < source.names->size() && i < source.cells->size(); ++i) {
      if ((*source.names)[i] == field) {
        *out += (*source.cells)[i];
        return true;
      }
    }
  }
  if (AllDigits(field)) {
    const size_t column = std::strtoul(std::string(field).c_str(), nullptr, 10);
    const size_t count = source.cells == nullptr ? 0 : source.cells->size();
    if (column >= 1 && column <= count) {
      *out += (*source.cells)[column - 1];
      return true;
    }
    *detail = "no column " + std::string(field) + ": the row has " + std::to_string(count) + " columns";
    return false;
  }
  if (name == "n") {
    if (Serial(format, source.serial, out)) return true;
    *detail = "{" + std::string(field) + "}: a serial number's width is 1 or 2 digits, as in {n:04}";
    return false;
  }
  if (name == "date") {
    if (Date(format, source.date, out)) return true;
    *detail = "{" + std::string(field) + "}: the date's format gives no text";
    return false;
  }
  *detail = "no field {" + std::string(field) + "}";
  if (source.names != nullptr && !source.names->empty()) *detail += " (the columns: " + ColumnList(*source.names) + ")";
  return false;
}

}  // namespace

bool FillFields(std::string_view text, const FieldSource& source, std::string* filled, std::string* detail) {
  filled->clear();
  for (size_t at = 0; at < text.size();) {
    const char c = text[at];
    if ((c == '{' || c == '}') && at + 1 < text.size() && text[at + 1] == c) {
      filled->push_back(c);
      at += 2;
      continue;
    }
    if (c == '}') {
      *detail = "a } without its {: write }} for a brace";
      return false;
    }
    if (c != '{') {
      filled->push_back(c);
      ++at;
      continue;
    }
    const size_t close = text.find('}', at + 1);
    if (close == std::string_view::npos) {
      *detail = "an unclosed {: write {{ for a brace";
      return false;
    }
    if (!Field(text.substr(at + 1, close - at - 1), source, filled, detail)) return false;
    at = close + 1;
  }
  return true;
}

}  // namespace labelimaging
