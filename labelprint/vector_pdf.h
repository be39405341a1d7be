// --pdf: the labels as a vector PDF at their real size, a page a label
// (its length along, the tape's width across): text as text in embedded
// fonts, codes and the frame as shapes, so that other programs can use it
// at any resolution. --pdf-raster is label_outputs.h's PdfOfLabels.
#pragma once

#include <string>
#include <vector>

#include "imaging/label_design.h"
#include "labelprint/batch_labels.h"

namespace labelprint {

// A page for each of `labels` (drawn from `design` with the lines and
// codes of each entry of `contents`): the design painted again as
// vectors, on a page as long as the drawn label. False with `detail` when
// cairo fails.
bool VectorPdfOfLabels(const labelimaging::Tape& tape, labelimaging::LabelDesign design,
                       const std::vector<LabelContent>& contents,
                       const std::vector<labelimaging::DrawnLabel>& labels, std::string* pdf, std::string* detail);

}  // namespace labelprint
