// Lengthening drawn labels with blank lines: a label is its lines one after
// another, so blank lines go before or after the block of rows.
#include "labelprint/same_length.h"

#include <algorithm>

namespace labelprint {

void MakeSameLength(labelimaging::TextAlign align, std::vector<labelimaging::DrawnLabel>* labels) {
  int longest = 0;
  for (const labelimaging::DrawnLabel& label : *labels) longest = std::max(longest, label.lines);
  for (labelimaging::DrawnLabel& label : *labels) {
    const int spare = longest - label.lines;
    if (spare == 0) continue;
    const int before = align == labelimaging::TextAlign::kLeft     ? 0
                       : align == labelimaging::TextAlign::kCenter ? spare / 2
                                                                    : spare;
    const size_t dots = static_cast<size_t>(label.dots);
    label.rows.insert(label.rows.begin(), static_cast<size_t>(before) * dots, 0);
    label.rows.insert(label.rows.end(), static_cast<size_t>(spare - before) * dots, 0);
    label.lines = longest;
  }
}

}  // namespace labelprint
