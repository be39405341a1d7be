// CUPS's filter command line and option string.
#include "cupsfilter/cups_args.h"

#include <strings.h>

#include <charconv>

namespace cupsfilter {
namespace {

// Turns the filter's argument vector into a CupsArgs and its options word into a list of names and
// values. ParseCupsOptions moves one index through the text: it takes a name, lets ReadValue
// consume what follows the "=", and hands the pair to SetOption. SetOption and FindOption share
// the caseless comparison, so a parsed list holds a name once and the first match is the only one.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A repeated name keeps its first place and spelling and takes the new value: "a=1 A=2" leaves a
// single a=2.
void SetOption(std::vector<CupsOption>* options, std::string name, std::string value) {
  for (CupsOption& option : *options) {
    if (EqualNoCase(option.name, name)) {
      option.value = std::move(value);
      return;
    }
  }
  options->push_back({std::move(name), std::move(value)});
}

// Reads one value from text[*pos], stopping at an unquoted blank. Quotes are
// removed, backslash escapes resolved; a {...} collection is kept verbatim.
std::string ReadValue(std::string_view text, size_t* pos) {
  std::string value;
  size_t i = *pos;
  while (i < text.size() && !IsBlank(text[i])) {
    char c = text[i];
    // Quotes may cover just part of a word: ab'c d'e gives "abc de". An unclosed quote runs to the
    // end of the text.
    if (c == '\'' || c == '"') {
      const char quote = c;
      ++i;
      while (i < text.size() && text[i] != quote) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i++];
      }
      if (i < text.size()) ++i;  // the closing quote
    } else if (c == '{') {
      int depth = 0;
      while (i < text.size()) {
        char d = text[i];
        // An escaped pair is copied whole, backslash included, so an escaped brace does not change
        // the depth.
        if (d == '\\' && i + 1 < text.size()) {
          value += d;
          value += text[i + 1];
          i += 2;
          continue;
        }
        value += d;
        ++i;
        if (d == '{') {
          ++depth;
        } else if (d == '}' && --depth == 0) {
          break;
        }
      }
    } else {
      if (c == '\\' && i + 1 < text.size()) ++i;
      value += text[i++];
    }
  }
  *pos = i;
  return value;
}

}  // namespace

std::vector<CupsOption> ParseCupsOptions(std::string_view text) {
  std::vector<CupsOption> options;
  // CUPS accepts the whole string wrapped in braces.
  if (!text.empty() && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);

  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i]) && text[i] != '=') ++i;
    if (i == start) {
      if (i < text.size() && text[i] == '=') {
        // "=value" without a name: skip the word.
        while (i < text.size() && !IsBlank(text[i])) ++i;
        continue;
      }
      break;
    }
    std::string name(text.substr(start, i - start));
    // Blanks between a name and its "=" are allowed.
    size_t after = i;
    while (after < text.size() && IsBlank(text[after])) ++after;
    // Without a "=" after the blanks, i stays at the name's end and the name is a bare one. In "a
    // = 1" the value is read from the blank after "=", so a is empty and 1 becomes a bare name.
    if (after < text.size() && text[after] == '=') i = after;
    if (i >= text.size() || text[i] != '=') {
      // Only bare names come here, so NoCut=ON keeps its name; "no" alone is too short to negate
      // anything and becomes no=true.
      if (name.size() > 2 && (name[0] == 'n' || name[0] == 'N') && (name[1] == 'o' || name[1] == 'O')) {
        SetOption(&options, name.substr(2), "false");
      } else {
        SetOption(&options, std::move(name), "true");
      }
      continue;
    }
    ++i;  // "="
    std::string value = ReadValue(text, &i);
    SetOption(&options, std::move(name), std::move(value));
  }
  return options;
}

// The pointer leads into `options` and holds only while that vector is neither changed nor
// destroyed.
const std::string* FindOption(const std::vector<CupsOption>& options, std::string_view name) {
  for (const CupsOption& option : options) {
    if (EqualNoCase(option.name, name)) return &option.value;
  }
  return nullptr;
}

ArgsResult ParseCupsArgs(int argc, const char* const* argv, CupsArgs* args) {
  if (argc != 6 && argc != 7) return ArgsResult::kWrongCount;
  args->job_id = argv[1];
  args->user = argv[2];
  args->title = argv[3];
  const std::string_view copies(argv[4]);
  int value = 0;
  auto [end, ec] = std::from_chars(copies.data(), copies.data() + copies.size(), value);
  // from_chars stops at the first character that is no digit, so the end check is what refuses
  // "2x"; a number too big for int is refused through ec.
  if (copies.empty() || ec != std::errc() || end != copies.data() + copies.size() || value < 1 ||
      value > kMaxCopies) {
    return ArgsResult::kBadCopies;
  }
  args->copies = value;
  args->options = ParseCupsOptions(argv[5]);
  args->file = argc == 7 ? argv[6] : "";
  return ArgsResult::kOk;
}

}  // namespace cupsfilter
