// Reading the few things the filter needs from a PPD file.
#include "cupsfilter/ppd_info.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <tuple>

#include "common/file_util.h"

namespace cupsfilter {
namespace {

// Reads a PPD in one pass over its lines and answers lookups on the result. ParsePpd gathers
// options, choices and areas in file order, keeps defaults and paper dimensions aside, and joins
// them at the end, since they may stand before or after what they belong to. The Find functions
// return pointers into the caller's PpdInfo, good only while it lives unchanged, or null. Option
// and choice names are looked up without regard to case, area names exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Quotes go only as a pair; the first line of a value that spans lines keeps its single one.
std::string_view Unquote(std::string_view s) {
  s = Trim(s);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

// A main keyword line: "*Key option/text: value". `option` is empty for
// "*Key: value".
struct PpdLine {
  // Views into the PPD text, valid only as long as that text is.
  std::string_view key;
  std::string_view option;
  std::string_view value;
};

// Cuts at the first colon, then at the first blank before it: "*PageSize A4/Text: x" gives key
// "PageSize", option "A4" and value "x". Lines starting "*%" are comments and give false.
bool SplitLine(std::string_view line, PpdLine* out) {
  if (line.size() < 2 || line[0] != '*' || line[1] == '%') return false;
  line.remove_prefix(1);
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view head = line.substr(0, colon);
  out->value = Trim(line.substr(colon + 1));
  const size_t space = head.find_first_of(" \t");
  if (space == std::string_view::npos) {
    out->key = head;
    out->option = {};
  } else {
    out->key = head.substr(0, space);
    std::string_view option = Trim(head.substr(space + 1));
    out->option = option.substr(0, option.find('/'));
  }
  return !out->key.empty();
}

// The pointer holds until the next option is added, which may move the vector's elements.
PpdOption* FindOrAdd(PpdInfo* info, std::string_view keyword) {
  for (PpdOption& option : info->options) {
    if (option.keyword == keyword) return &option;
  }
  info->options.push_back({std::string(keyword), {}, {}});
  return &info->options.back();
}

}  // namespace

PpdInfo ParsePpd(std::string_view text) {
  PpdInfo info;
  std::map<std::string, std::string, std::less<>> defaults;
  std::map<std::string, std::pair<double, double>, std::less<>> paper;
  std::string_view open_key;  // the option between "*OpenUI" and "*CloseUI"
  bool in_quote = false;      // inside a quoted value that spans lines

  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    // An odd number of quotes opens or closes a value that spans lines. The opening line is still
    // parsed below; the lines after it, up to and including the closing one, are skipped.
    const auto quotes = std::count(line.begin(), line.end(), '"');
    if (in_quote) {
      if (quotes % 2 == 1) in_quote = false;
      continue;
    }
    if (quotes % 2 == 1) in_quote = true;

    PpdLine l;
    if (!SplitLine(line, &l)) continue;
    if (l.key == "OpenUI" || l.key == "JCLOpenUI") {
      // "*OpenUI *Key/Text: PickOne": the option part holds "*Key".
      std::string_view key = l.option;
      if (!key.empty() && key.front() == '*') key.remove_prefix(1);
      open_key = key;
      // Adds the option at once, so one without choices is still listed.
      if (!open_key.empty()) FindOrAdd(&info, open_key);
      continue;
    }
    if (l.key == "CloseUI" || l.key == "JCLCloseUI") {
      open_key = {};
      continue;
    }
    if (l.key == "LabelModelCode" && l.option.empty()) {
      info.model_code = std::string(Unquote(l.value));
      continue;
    }
    // "DefaultPageSize" is stored under "PageSize"; a bare "Default" has no name to store. A
    // repeated default replaces the earlier one.
    if (l.key.starts_with("Default") && l.option.empty() && l.key.size() > 7) {
      defaults[std::string(l.key.substr(7))] = std::string(Trim(l.value));
      continue;
    }
    // The keywords below describe a choice and mean nothing without one.
    if (l.option.empty()) continue;
    if (l.key == "ImageableArea") {
      PpdArea area;
      area.choice = std::string(l.option);
      const std::string numbers(Unquote(l.value));
      const char* p = numbers.c_str();
      double* fields[] = {&area.left, &area.bottom, &area.right, &area.top};
      bool ok = true;
      // The order is left, bottom, right, top. When a number is missing, strtod does not advance
      // and the whole area is dropped.
      for (double* field : fields) {
        char* next = nullptr;
        *field = std::strtod(p, &next);
        if (next == p) ok = false;
        p = next;
      }
      if (ok) info.areas.push_back(area);
      continue;
    }
    if (l.key == "PaperDimension") {
      const std::string numbers(Unquote(l.value));
      char* next = nullptr;
      const double width = std::strtod(numbers.c_str(), &next);
      // A missing length gives 0, and so do both numbers when the first cannot be read.
      const double length = std::strtod(next, nullptr);
      paper[std::string(l.option)] = {width, length};
      continue;
    }
    // Counts as a choice only between the option's own OpenUI and CloseUI lines.
    if (!open_key.empty() && l.key == open_key) {
      FindOrAdd(&info, open_key)->choices.emplace_back(l.option);
    }
  }
  // An area without a PaperDimension line keeps the paper size it was created with.
  for (PpdArea& area : info.areas) {
    auto it = paper.find(area.choice);
    if (it != paper.end()) std::tie(area.paper_width, area.paper_length) = it->second;
  }
  for (PpdOption& option : info.options) {
    auto it = defaults.find(option.keyword);
    if (it != defaults.end()) option.default_choice = it->second;
  }
  return info;
}

// *info is replaced only after the whole file was read; a failed open or read leaves it as it was.
bool ReadPpdFile(const std::string& path, PpdInfo* info) {
  fileutil::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  std::string text;
  char buf[8192];
  for (;;) {
    ssize_t got = ::read(fd.get(), buf, sizeof buf);
    // A signal can interrupt the read without any error in the file, so it is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    text.append(buf, static_cast<size_t>(got));
  }
  *info = ParsePpd(text);
  return true;
}

const PpdOption* FindPpdOption(const PpdInfo& info, std::string_view keyword) {
  for (const PpdOption& option : info.options) {
    if (EqualNoCase(option.keyword, keyword)) return &option;
  }
  return nullptr;
}

// Returns the PPD's own spelling, whatever case was asked for.
const std::string* FindPpdChoice(const PpdOption& option, std::string_view choice) {
  for (const std::string& c : option.choices) {
    if (EqualNoCase(c, choice)) return &c;
  }
  return nullptr;
}

const PpdArea* FindPpdArea(const PpdInfo& info, std::string_view choice) {
  for (const PpdArea& area : info.areas) {
    if (area.choice == choice) return &area;
  }
  return nullptr;
}

}  // namespace cupsfilter
