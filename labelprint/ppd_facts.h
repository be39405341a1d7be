// What labelprint needs of a queue's PPD: whether it is one of this driver
// set's (its *LabelModelCode line, which the model files write), and its
// default page size and media type, and which documents it passes on as
// they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace labelprint {

struct PpdFacts {
  bool ours = false;
  std::string default_page_size;  // "tzS12mm", "12x50mm"; empty when the PPD names none
  std::string default_media_type;  // "HeatShrinkTube"; empty when the PPD names none
  // Formats a "-" filter line passes on to the device unchanged
  // (*cupsFilter2: "image/urf image/urf 100 -").
  std::vector<std::string> passed_on;

  bool PassesOn(std::string_view format) const;
};

PpdFacts ReadPpdFacts(std::string_view ppd);

}  // namespace labelprint
