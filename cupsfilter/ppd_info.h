// What the filter needs from the queue's PPD file: the model code, the
// choices and defaults of every option, and the imageable areas (which give
// the size of a label format that only the PPD knows).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cupsfilter {

struct PpdOption {
  std::string keyword;        // "PageSize", "Halftone", ...
  std::string default_choice;  // from "*Default<keyword>:", may be empty
  std::vector<std::string> choices;
};

struct PpdArea {
  std::string choice;  // page size keyword
  double left = 0, bottom = 0, right = 0, top = 0;  // points
  double paper_width = 0, paper_length = 0;         // its PaperDimension, points (0: none)
};

struct PpdInfo {
  std::string model_code;  // "*LabelModelCode:" value
  std::vector<PpdOption> options;
  std::vector<PpdArea> areas;
};

// Reads the PPD text. Lines it does not need are skipped; so are the inner
// lines of quoted values that run over several lines.
PpdInfo ParsePpd(std::string_view text);

// Reads the PPD file at `path`. Gives false when it cannot be read.
[[nodiscard]] bool ReadPpdFile(const std::string& path, PpdInfo* info);

// The option with this keyword (compared without case), or nullptr.
const PpdOption* FindPpdOption(const PpdInfo& info, std::string_view keyword);

// The PPD's spelling of `choice` (compared without case) among the option's
// choices, or nullptr when the option does not offer it.
const std::string* FindPpdChoice(const PpdOption& option, std::string_view choice);

// The imageable area of page size `choice` (exact), or nullptr.
const PpdArea* FindPpdArea(const PpdInfo& info, std::string_view choice);

}  // namespace cupsfilter
