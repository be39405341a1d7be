// Which pages of a document print, and in what order: the page ranges, the
// odd or even pages (page-set) and the reversed order (output-order), as
// pdftopdf chooses them when it runs before the filter. The filter chooses
// them itself when the scheduler hands it the PDF straight.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cupsfilter {

enum class PageSet { kAll, kOdd, kEven };

struct PageSelection {
  std::string page_list;  // page-ranges ("1-3,7"); empty for every page
  PageSet page_set = PageSet::kAll;
  bool reverse = false;   // output-order=reverse: the last page first
};

// The indices (from 0) of the pages of a document of `page_count` pages
// that print, in printing order. A page's number (from 1) is what the
// ranges and the odd or even choice look at. A page list that cannot be read
// selects every page (the filter warned of it when it read the options).
std::vector<int> PageOrder(int page_count, const PageSelection& selection);

}  // namespace cupsfilter
