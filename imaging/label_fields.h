// The fields of a batch's label texts: "{asset}" (a column of the table by
// its header name), "{3}" (the third column), "{n}" and "{n:04}" (the
// label's serial number, zero-padded to 4 digits), "{date}" (the local
// date, ISO 8601) and "{date:%d.%m.%Y}" (any strftime format). "{{" and "}}"
// are braces. Pure: the row, the number and the date come in, text goes out.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace labelimaging {

struct FieldSource {
  const std::vector<std::string>* names = nullptr;  // the header's column names, if any
  const std::vector<std::string>* cells = nullptr;  // the row, if any
  long long serial = 1;
  std::tm date{};                                   // the local date and time
};

// Fills every field of `text`. False with `detail` ("no column \"room\"
// (the columns: \"id\", \"name\")", "an unclosed {") and `filled` unusable.
bool FillFields(std::string_view text, const FieldSource& source, std::string* filled, std::string* detail);

// True when `text` has a field to fill (a "{" of any kind).
inline bool HasFields(std::string_view text) { return text.find_first_of("{}") != std::string_view::npos; }

}  // namespace labelimaging
