// The printing order of a document's pages.
#include "cupsfilter/page_order.h"

#include <algorithm>

#include "imaging/page_placement.h"

namespace cupsfilter {

// Walks the pages in ascending order, drops those the ranges or the page set leave out, and
// reverses what remains at the end. Ranges therefore select but do not order: "1,6,3" gives
// indices 0, 2, 5.
std::vector<int> PageOrder(int page_count, const PageSelection& selection) {
  std::vector<std::pair<int, int>> ranges;
  // Empty ranges switch off the test in the loop, so clearing also drops whatever was read before
  // the failure.
  if (!selection.page_list.empty() && !labelimaging::ParsePageRanges(selection.page_list, &ranges)) ranges.clear();
  std::vector<int> order;
  for (int index = 0; index < page_count; ++index) {
    const int number = index + 1;
    if (!ranges.empty() && !labelimaging::InPageRanges(ranges, number)) continue;
    if (selection.page_set == PageSet::kOdd && number % 2 == 0) continue;
    if (selection.page_set == PageSet::kEven && number % 2 == 1) continue;
    order.push_back(index);
  }
  if (selection.reverse) std::reverse(order.begin(), order.end());
  return order;
}

}  // namespace cupsfilter
