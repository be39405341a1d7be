// The queue's limits from its PPD.
#include "cupsfilter/queue_limits.h"

#include <algorithm>
#include <charconv>

#include "imaging/model_table.h"

namespace cupsfilter {
namespace {

// Takes each limit from the default choice of a PPD option, with a built-in value as fallback. The
// range supplies both the bounds and the option keyword, which is looked up in the PPD and in the
// job. A job's own value goes into a warning and nowhere else.
int LimitOf(const PpdInfo& ppd, const std::vector<CupsOption>& options, const labelimaging::NumericRange& range,
            int fallback, std::vector<std::string>* warnings) {
  const std::string keyword(range.name);
  if (const std::string* asked = FindOption(options, keyword)) {
    warnings->push_back("Ignoring " + keyword + "=" + *asked + ": it is the queue's own setting");
  }
  const PpdOption* option = FindPpdOption(ppd, keyword);
  if (option == nullptr) return fallback;
  const std::string& text = option->default_choice;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "10s" stops at the s. A number too large for int also gives
  // the fallback, not range.max.
  if (error != std::errc() || end != text.data() + text.size()) return fallback;
  return std::clamp(value, range.min, range.max);
}

}  // namespace

QueueLimits ReadQueueLimits(const PpdInfo& ppd, const std::vector<CupsOption>& options,
                            std::vector<std::string>* warnings) {
  QueueLimits limits;
  limits.max_labels =
      LimitOf(ppd, options, labelimaging::kLabelLimitRange, labelimaging::kDefaultLabelLimit, warnings);
  limits.page_seconds =
      LimitOf(ppd, options, labelimaging::kPageTimeLimitRange, labelimaging::kDefaultPageSeconds, warnings);
  return limits;
}

}  // namespace cupsfilter
