// The queue's limits come from its PPD's defaults, never from the job.
#include "cupsfilter/queue_limits.h"

#include <gtest/gtest.h>

namespace cupsfilter {
namespace {

// Builds a small PPD around the two limits and checks what ReadQueueLimits() makes of it, row by
// row from a table. An empty argument leaves that option's whole group out, as in a PPD that does
// not offer it. The default is written as given, even when it is not among the listed choices,
// which lets the table try 0 or "many".
PpdInfo PpdWith(const std::string& label_limit, const std::string& page_seconds) {
  std::string text = "*LabelModelCode: \"lw4100dx\"\n";
  if (!label_limit.empty()) {
    text += "*OpenUI *LabelLimit/Most labels a job may print: PickOne\n*DefaultLabelLimit: " + label_limit +
            "\n*LabelLimit 100/100 labels: \"\"\n*CloseUI: *LabelLimit\n";
  }
  if (!page_seconds.empty()) {
    text += "*OpenUI *PageTimeLimit/Longest time a page may take to draw: PickOne\n*DefaultPageTimeLimit: " +
            page_seconds + "\n*PageTimeLimit 10/10 s: \"\"\n*CloseUI: *PageTimeLimit\n";
  }
  return ParsePpd(text);
}

TEST(QueueLimits, Table) {
  struct Case {
    std::string label_limit, page_seconds;
    std::vector<CupsOption> options;
    int max_labels, seconds;
    size_t warnings;
  };
  const Case cases[] = {
      {"", "", {}, 10000, 60, 0},                                   // a queue made before the limits
      {"100", "10", {}, 100, 10, 0},
      {"0", "86400", {}, 1, 3600, 0},                               // clamped to their ranges
      {"many", "10s", {}, 10000, 60, 0},                            // no numbers
      {"100", "10", {{"LabelLimit", "1000000"}, {"PageTimeLimit", "3600"}}, 100, 10, 2},  // never the job's
  };
  for (const Case& c : cases) {
    // Names the row in any failure message, since all rows share the same checks.
    SCOPED_TRACE("LabelLimit " + c.label_limit + ", PageTimeLimit " + c.page_seconds);
    std::vector<std::string> warnings;
    const QueueLimits limits = ReadQueueLimits(PpdWith(c.label_limit, c.page_seconds), c.options, &warnings);
    EXPECT_EQ(limits.max_labels, c.max_labels);
    EXPECT_EQ(limits.page_seconds, c.seconds);
    // Must stop the test on a mismatch, because warnings[0] is read next.
    ASSERT_EQ(warnings.size(), c.warnings);
    if (c.warnings > 0) {
      // The label limit is read before the page time, so its warning comes first.
      EXPECT_EQ(warnings[0], "Ignoring LabelLimit=1000000: it is the queue's own setting");
    }
  }
}

}  // namespace
}  // namespace cupsfilter
