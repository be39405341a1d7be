// --same-length: every label of a job as long as its longest, the spare
// tape where the alignment puts the content (after it for left, both sides
// for center, before it for right), as a fixed --length places it.
#pragma once

#include <vector>

#include "imaging/label_design.h"

namespace labelprint {

void MakeSameLength(labelimaging::TextAlign align, std::vector<labelimaging::DrawnLabel>* labels);

}  // namespace labelprint
