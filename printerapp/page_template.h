// Pages kept as HTML files of their own (compiled into the program) and
// filled in when served: {{name}} is a field's value, HTML-escaped;
// {{name=word}} is " selected" when the field holds that word (an
// <option>); {{name?}} is " checked" when the field is not empty (a
// check box); {{hidden:name}} is " hidden" when it is empty;
// {{options:list}} is an <option> for each entry of the list, the one the
// field of the same name holds selected. Anything else is no placeholder
// the page may hold.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace printerapp {

struct PageValues {
  std::map<std::string, std::string, std::less<>> fields;
  std::map<std::string, std::vector<std::string>, std::less<>> lists;
};

// The page filled in. False with `unknown` set to the first placeholder
// that names no field or list, or is cut off: a fault of the page's file.
bool FillPage(std::string_view page, const PageValues& values, std::string* html, std::string* unknown);

// Text as HTML takes it in an element or a quoted attribute.
std::string HtmlEscaped(std::string_view text);

}  // namespace printerapp
