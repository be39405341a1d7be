// What labelprint makes of its drawn labels, in memory: the printer's job
// stream (through the core's job layer), labelpreview's pictures of that
// stream, and a PDF at the tape's size.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "imaging/label_design.h"
#include "imaging/label_job.h"

namespace labelprint {

// The job of the labels, a sheet each, with the settings' copies and
// cutting. Gives the job layer's result.
labelimaging::JobResult BuildJobStream(const labelimaging::JobSettings& settings,
                                       const std::vector<labelimaging::DrawnLabel>& labels, std::string* stream);

// Pictures of the stream's sheets as labelpreview draws them: (file name,
// PNG) pairs; one sheet takes `path` itself, several "STEM-N.png". False
// with `detail` when a sheet cannot be pictured.
bool PicturesOfStream(const std::string& stream, const std::string& path,
                      std::vector<std::pair<std::string, std::string>>* pictures, std::string* detail);

// A PDF page a label, the tape's width across and the label's length
// along, the dots drawn where the printer puts them.
bool PdfOfLabels(const labelimaging::Tape& tape, const std::vector<labelimaging::DrawnLabel>& labels,
                 std::string* pdf);

}  // namespace labelprint
