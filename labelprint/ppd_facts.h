// What labelprint needs of a queue's PPD: whether it is one of this driver
// set's (its *LabelModelCode line, which the model files write), and its
// default page size.
#pragma once

#include <string>
#include <string_view>

namespace labelprint {

struct PpdFacts {
  bool ours = false;
  std::string default_page_size;  // "tzS12mm"; empty when the PPD names none
};

PpdFacts ReadPpdFacts(std::string_view ppd);

}  // namespace labelprint
