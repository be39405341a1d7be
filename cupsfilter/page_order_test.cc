// The pages that print and their order: ranges, odd or even pages, reversed.
#include "cupsfilter/page_order.h"

#include <gtest/gtest.h>

namespace cupsfilter {
namespace {

TEST(PageOrder, RangesSetAndOrderTogether) {
  struct Case {
    int pages;
    PageSelection selection;
    std::vector<int> order;  // indices from 0
  } cases[] = {
      {5, {}, {0, 1, 2, 3, 4}},
      {5, {"2-4", PageSet::kAll, false}, {1, 2, 3}},
      {5, {"", PageSet::kOdd, false}, {0, 2, 4}},
      {5, {"", PageSet::kEven, false}, {1, 3}},
      {5, {"", PageSet::kAll, true}, {4, 3, 2, 1, 0}},
      // Odd and even go by the page's number in the document, not by its
      // place in the range.
      {6, {"2-5", PageSet::kOdd, false}, {2, 4}},
      {6, {"2-5", PageSet::kEven, true}, {3, 1}},
      {6, {"1,6,3", PageSet::kAll, true}, {5, 2, 0}},
      {3, {"4-", PageSet::kAll, false}, {}},
      {1, {"", PageSet::kEven, false}, {}},
      // A list that cannot be read selects every page.
      {3, {"x-y", PageSet::kAll, false}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageOrder(c.pages, c.selection), c.order)
        << c.pages << " pages, \"" << c.selection.page_list << "\" set " << static_cast<int>(c.selection.page_set)
        << (c.selection.reverse ? " reversed" : "");
  }
}

}  // namespace
}  // namespace cupsfilter
