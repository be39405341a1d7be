// Filling a page: one pass over its text, each placeholder looked up in
// the values as it comes.
#include "printerapp/page_template.h"

#include <algorithm>

namespace printerapp {
namespace {

// Copies a template to the output in one forward pass, putting text drawn from single values and
// lists in place of the braces. FillPage finds each pair and hands what stands between to Expand,
// which tells the form apart and reads values through Field. Expand appends straight to the
// output, and a false from it ends the pass, so after a failure the output holds only the page up
// to the placeholder that failed.
const std::string* Field(const PageValues& values, std::string_view name) {
  const auto found = values.fields.find(name);
  return found == values.fields.end() ? nullptr : &found->second;
}

// The text a placeholder stands for; false when it names nothing known.
bool Expand(std::string_view placeholder, const PageValues& values, std::string* out) {
  if (placeholder.starts_with("options:")) {
    const std::string_view name = placeholder.substr(8);
    const auto list = values.lists.find(name);
    const std::string* chosen = Field(values, name);
    // Both the list and the field of that name must exist; an empty list is accepted and adds
    // nothing.
    if (list == values.lists.end() || chosen == nullptr) return false;
    for (const std::string& entry : list->second) {
      const std::string text = HtmlEscaped(entry);
      *out += "<option value=\"" + text + "\"" + (entry == *chosen ? " selected" : "") + ">" + text + "</option>";
    }
    return true;
  }
  if (placeholder.starts_with("hidden:")) {
    const std::string* value = Field(values, placeholder.substr(7));
    // An empty field and an absent one differ: the first hides the element, the second fails the
    // page.
    if (value != nullptr && value->empty()) *out += " hidden";
    return value != nullptr;
  }
  if (placeholder.ends_with('?')) {
    const std::string* value = Field(values, placeholder.substr(0, placeholder.size() - 1));
    if (value != nullptr && !value->empty()) *out += " checked";
    return value != nullptr;
  }
  // Without "=", the npos makes substr take the whole placeholder as the name; "align=center"
  // splits at 5 into "align" and "center". A word that does not match adds nothing and still
  // succeeds.
  const size_t equals = placeholder.find('=');
  const std::string* value = Field(values, placeholder.substr(0, equals));
  if (value == nullptr) return false;
  if (equals == std::string_view::npos) *out += HtmlEscaped(*value);
  else if (*value == placeholder.substr(equals + 1)) *out += " selected";
  return true;
}

}  // namespace

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

bool FillPage(std::string_view page, const PageValues& values, std::string* html, std::string* unknown) {
  html->clear();
  size_t at = 0;
  while (at < page.size()) {
    const size_t open = page.find("{{", at);
    if (open == std::string_view::npos) break;
    const size_t close = page.find("}}", open + 2);
    html->append(page.substr(at, open - at));
    if (close == std::string_view::npos) {
      *unknown = std::string(page.substr(open, 40));
      return false;
    }
    const std::string_view placeholder = page.substr(open + 2, close - open - 2);
    if (!Expand(placeholder, values, html)) {
      *unknown = std::string(placeholder);
      return false;
    }
    at = close + 2;
  }
  // `at` stands just past the last placeholder, so this copies the tail, or the whole page when it
  // had none.
  html->append(page.substr(std::min(at, page.size())));
  return true;
}

}  // namespace printerapp
