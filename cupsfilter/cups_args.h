// The command line CUPS gives every filter (job-id user title copies options
// [file]) and the job's option string ("name=value name2='two words' ...").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cupsfilter {

struct CupsOption {
  std::string name;
  std::string value;
};

struct CupsArgs {
  std::string job_id;
  std::string user;
  std::string title;
  int copies = 1;
  std::vector<CupsOption> options;
  std::string file;  // empty: the document comes on standard input
};

enum class ArgsResult : int {
  kOk = 0,
  kWrongCount = 1,  // not 5 or 6 words after the program name
  kBadCopies = 2,   // copies not a whole number from 1 to kMaxCopies
};

inline constexpr int kMaxCopies = 9999;

// Reads argv as CUPS passes it. The options word is parsed with
// ParseCupsOptions.
[[nodiscard]] ArgsResult ParseCupsArgs(int argc, const char* const* argv, CupsArgs* args);

// Parses an option string the way CUPS's own clients write it: options
// separated by blanks; "name=value" where the value may be quoted with ' or "
// or hold backslash escapes, or be a {...} collection kept as it is; a bare
// "name" means "true" and a bare "noname" means name "false". A later option
// of the same name (compared without case) replaces an earlier one.
std::vector<CupsOption> ParseCupsOptions(std::string_view text);

// The value of option `name` (compared without case), or nullptr.
const std::string* FindOption(const std::vector<CupsOption>& options, std::string_view name);

}  // namespace cupsfilter
