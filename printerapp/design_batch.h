// A "Print a label" batch: the design's lines and code data as templates
// filled from each row of its table (imaging/batch_table.h and
// imaging/label_fields.h, as labelprint --from fills them), one label a
// row. The page and the job's filter check a batch with the same code, so
// a table the page refuses is refused over IPP too.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "printerapp/design_document.h"

namespace printerapp {

// The most labels a job prints, copies included.
inline constexpr size_t kMaxBatchLabels = 10000;

// One label of a batch: its filled design and the table line its row
// starts on.
struct BatchLabel {
  DesignDocument document;
  int line = 0;
};

// CSV, unless the first line has a tab and no comma (a spreadsheet's TSV).
labelimaging::TableFormat GuessTableFormat(std::string_view text);

// The labels of `batch` (a document with a table), filled with `date` for
// {date}; at most `max_rows`. False with `message` for the page or the job:
// "The table, line 4, column 2: a quote in an unquoted field", "The text,
// line 2, column 5: no column \"room\" ...".
bool ExpandBatch(const DesignDocument& batch, const std::tm& date, size_t max_rows, std::vector<BatchLabel>* labels,
                 std::string* message);

// The count as the page shows it: "1 label", "12 labels".
std::string LabelCount(size_t count);

}  // namespace printerapp
