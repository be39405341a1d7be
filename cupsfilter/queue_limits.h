// The queue's limits on its jobs (imaging/model_table.h): the most labels
// a job may print and the most seconds a page may take to draw, from the
// defaults of the queue's PPD (LabelLimit, PageTimeLimit), which its
// administrator sets. A job's own value is never taken: a job must not lift
// the bounds set for it.
#pragma once

#include <string>
#include <vector>

#include "cupsfilter/cups_args.h"
#include "cupsfilter/ppd_info.h"

namespace cupsfilter {

struct QueueLimits {
  int max_labels = 0;
  int page_seconds = 0;
};

// The PPD's defaults, clamped to their ranges; the built-in defaults for a
// PPD without them (a queue made before they were offered) or with a value
// that is no number. A job option naming either adds a line to `warnings`.
QueueLimits ReadQueueLimits(const PpdInfo& ppd, const std::vector<CupsOption>& options,
                            std::vector<std::string>* warnings);

}  // namespace cupsfilter
