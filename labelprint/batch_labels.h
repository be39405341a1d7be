// What each label of a run says: the TEXT arguments (one label, or with
// --serial as many numbered labels as --copies asks), a label a line of a
// --from file, or a label a row of a --from table, every text and code's
// data with its fields filled ("{name}", "{1}", "{n:04}", "{date}").
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "imaging/label_design.h"
#include "labelprint/exit_status.h"
#include "labelprint/options.h"

namespace labelprint {

// Bounds that keep a hostile or mistaken --from file from costing without
// end: every label is drawn in memory before anything is printed.
inline constexpr size_t kMaxLabels = 10000;          // labels of a run, copies included
inline constexpr size_t kMaxLabelTextBytes = 4096;   // a label's text, all its lines

struct LabelContent {
  std::vector<std::string> lines;
  std::vector<labelimaging::CodeRequest> codes;
};

// The labels' contents, for the local date `date`. On an error `message`
// names the file, its line and the column ("assets.csv:7: column 3: ...").
ExitStatus MakeLabelContents(const Options& options, const std::tm& date, std::vector<LabelContent>* labels,
                             std::string* message);

// True when the TEXT arguments' copies are numbered labels of their own.
inline bool CopiesAreNumbered(const Options& options) { return options.serial && options.from.empty(); }

}  // namespace labelprint
