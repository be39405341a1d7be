// The label an LPRng job is placed on: the rc file's media looked up in the
// model's paper information file (a built-in item or a format the label
// format tool recorded), described the way the CUPS filter describes it, so
// that both print a document alike.
#pragma once

#include <string>
#include <string_view>

#include "imaging/page_placement.h"

namespace cupsfilter {

// Fills *label for `media` from paper information text; false with a
// message in *error when the media has no usable line there.
[[nodiscard]] bool LprLabelGeometry(std::string_view paperinf, std::string_view media, labelimaging::LabelGeometry* label,
                                    std::string* error);

}  // namespace cupsfilter
