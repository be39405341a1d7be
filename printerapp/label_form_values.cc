// The form's fields in the page's order, which is the order its script
// sends them in, and their checks in the page's words.
#include "printerapp/label_form_values.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace printerapp {
namespace {

// One row per form field: the name it is sent under and the value an empty form shows for it.
struct FieldDefault {
  const char* name;
  const char* value;
};
// Every key the functions below look up with values.at() needs a row here, because at() throws on
// a key that is missing. The row order is also the order of the fields in DesignQuery's result.
constexpr FieldDefault kFields[] = {
    {"text", ""},       {"font", "DejaVu Sans"}, {"size", "auto"}, {"align", "left"}, {"length", "auto"},
    {"frame", "none"},  {"invert", ""},          {"code", "none"}, {"data", ""},      {"codetext", "auto"},
    {"cut", "printer"}, {"copies", "1"},
};
// Read in this order by DocumentOf, which stops at the first bad one, so a form with both a bad
// size and a bad cut gets the message about the size.
constexpr const char* kChoiceKeys[] = {"font", "size", "align", "length", "frame", "invert", "codetext", "cut"};

// What a choice out of form gets for an answer.
std::string ChoiceMessage(std::string_view key) {
  if (key == "size") return "Size: a number of points from 1 to 1000, or auto.";
  if (key == "length") return "Length: a number of millimetres from 1 to the longest label, or auto.";
  if (key == "font") return "Font: the name of an installed font family.";
  return "The " + std::string(key) + " is not one the page offers.";
}

// Fills the document's code fields. "none" and an empty value both mean no code, and the symbology
// is then left as it was.
bool CodeOf(const FormValues& values, DesignDocument* document, std::string* message) {
  const std::string& code = values.at("code");
  const std::string& data = values.at("data");
  document->has_code = code != "none" && !code.empty();
  if (document->has_code && !labelimaging::ParseSymbology(code, &document->symbology)) {
    *message = "There is no code \"" + code + "\".";
    return false;
  }
  if (document->has_code && data.empty()) {
    *message = "The code needs its data.";
    return false;
  }
  // Data typed while no code is chosen is dropped here, not refused, so the design never carries
  // data without a code.
  document->code_data = document->has_code ? data : "";
  return true;
}

}  // namespace

FormValues FormValuesOf(const std::function<const char*(const char*)>& get, bool any_field) {
  FormValues values;
  for (const FieldDefault& field : kFields) {
    const char* got = get(field.name);
    const bool box = std::string_view(field.name) == "invert";
    // A field that was sent counts even when empty: a size sent as "" stays "" and does not become
    // "auto". Only a null from get falls back to the table.
    values[field.name] = got != nullptr ? got : box && any_field ? "" : field.value;
  }
  return values;
}

// Checks run from the cheapest to the choices and stop at the first failure. The document is
// filled along the way, so after false it may be half set and must not be used.
bool DocumentOf(const FormValues& values, DesignDocument* document, std::string* message) {
  const std::string& text = values.at("text");
  // Sizes are in bytes, so accented letters count more than once. A field of 2046 bytes passes and
  // one of 2047 is refused, since its end may already be gone.
  if (text.size() >= kCutFieldBytes || values.at("data").size() >= kCutFieldBytes) {
    *message = "The text and the code's data take at most " + std::to_string(kMaxFieldBytes) + " characters each.";
    return false;
  }
  document->lines = SplitTextLines(text);
  if (document->lines.size() > kMaxDesignLines) {
    *message = "A label takes at most " + std::to_string(kMaxDesignLines) + " lines.";
    return false;
  }
  if (!CodeOf(values, document, message)) return false;
  unsigned seen = 0;
  for (const char* key : kChoiceKeys) {
    if (ReadChoice(key, values.at(key), &document->choices, &seen) != ChoiceRead::kOk) {
      *message = ChoiceMessage(key);
      return false;
    }
  }
  return true;
}

bool CopiesOf(const FormValues& values, int* copies, std::string* message) {
  const std::string& text = values.at("copies");
  char* end = nullptr;
  errno = 0;
  // The end pointer shows whether the whole field was a number: "3x" stops at the x and is
  // refused. Leading blanks and a plus sign are taken, as strtol takes them.
  const long value = std::strtol(text.c_str(), &end, 10);
  // Empty text needs its own test because strtol then returns 0 with the end pointer on the
  // terminator. A number too big for long sets errno, and the range test comes before the
  // narrowing to int.
  if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > kMaxDesignCopies) {
    *message = "Copies: a number from 1 to " + std::to_string(kMaxDesignCopies) + ".";
    return false;
  }
  *copies = static_cast<int>(value);
  return true;
}

std::string DesignQuery(const FormValues& values) {
  std::string query;
  for (const FieldDefault& field : kFields) {
    const std::string& value = values.at(field.name);
    const std::string_view name = field.name;
    // An unchecked box is left out as a browser leaves it out, while other empty fields stay in as
    // "name=".
    if (name == "copies" || (name == "invert" && value.empty())) continue;
    if (!query.empty()) query += '&';
    query += std::string(name) + "=";
    // application/x-www-form-urlencoded as URLSearchParams writes it.
    for (const unsigned char c : value) {
      const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' ||
                         c == '-' || c == '.' || c == '_';
      if (plain) {
        query += static_cast<char>(c);
      } else if (c == ' ') {
        query += '+';
      } else {
        // Room for the percent sign, two digits and the terminator. The byte is unsigned, so 0xC3
        // gives %C3 and is not widened as a negative number.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        query += hex;
      }
    }
  }
  return query;
}

}  // namespace printerapp
