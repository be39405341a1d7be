// Two main keywords of a PPD read from its text: labelprint sends raw
// jobs, so nothing else of the PPD matters to it.
#include "labelprint/ppd_facts.h"

#include <sstream>

namespace labelprint {
namespace {

// The value of a "*Keyword: value" line, without its quotes and blanks.
std::string ValueOf(std::string_view line) {
  const size_t colon = line.find(':');
  std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.front() == '"')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' || value.back() == '"')) {
    value.remove_suffix(1);
  }
  return std::string(value);
}

// The source type of a cupsFilter2 line whose destination is the same
// type and whose program is "-"; empty for any other line.
std::string PassedOnFormat(const std::string& value) {
  std::istringstream words(value);
  std::string source, destination, cost, program;
  if (!(words >> source >> destination >> cost >> program) || source != destination || program != "-") return "";
  return source;
}

}  // namespace

bool PpdFacts::PassesOn(std::string_view format) const {
  for (const std::string& passed : passed_on) {
    if (passed == format) return true;
  }
  return false;
}

PpdFacts ReadPpdFacts(std::string_view ppd) {
  PpdFacts facts;
  size_t start = 0;
  while (start < ppd.size()) {
    size_t end = ppd.find('\n', start);
    if (end == std::string_view::npos) end = ppd.size();
    const std::string_view line = ppd.substr(start, end - start);
    if (line.starts_with("*LabelModelCode:")) facts.ours = true;
    if (line.starts_with("*DefaultPageSize:")) facts.default_page_size = ValueOf(line);
    if (line.starts_with("*DefaultMediaType:")) facts.default_media_type = ValueOf(line);
    if (line.starts_with("*cupsFilter2:")) {
      std::string format = PassedOnFormat(ValueOf(line));
      if (!format.empty()) facts.passed_on.push_back(std::move(format));
    }
    start = end + 1;
  }
  return facts;
}

}  // namespace labelprint
