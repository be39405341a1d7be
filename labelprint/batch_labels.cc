// Filling the labels: one field source a label (its row, its serial
// number, the run's date), the text templates and the codes' data filled
// from it. A table's cell may hold line breaks: they break the label's line.
#include "labelprint/batch_labels.h"

#include <cerrno>
#include <cstring>

#include "imaging/batch_table.h"
#include "imaging/label_fields.h"
#include "labelprint/label_source.h"

namespace labelprint {
namespace {

// Turns a run's options into label contents in one of three ways: from the TEXT arguments, from a
// table's rows, or from the labels found in a plain text. MakeLabelContents chooses the way and
// prepares a field source with the date; the serial number is then set anew for each label before
// FillLabel fills its templates and codes. The first label that fails ends the work with a
// message. Labels are appended to the caller's list, so those made before a failure remain in it.
std::string SourceName(const std::string& from) { return from == "-" ? "the standard input" : from; }

// The limit is in bytes, not characters, and a text of exactly kMaxLabelTextBytes passes. Line
// breaks are not counted, as the lines are already split.
bool CheckSize(const LabelContent& label, std::string* detail) {
  size_t bytes = 0;
  for (const std::string& line : label.lines) bytes += line.size();
  if (bytes <= kMaxLabelTextBytes) return true;
  *detail =
      "the text is " + std::to_string(bytes) + " bytes, more than a label's " + std::to_string(kMaxLabelTextBytes);
  return false;
}

// One label from its templates (TEXT or the lines of a --from line), its
// codes' data filled too. False with `detail`.
bool FillLabel(const std::vector<std::string>& templates, const Options& options,
               const labelimaging::FieldSource& source, LabelContent* label, std::string* detail) {
  std::string filled;
  for (const std::string& text : templates) {
    if (!labelimaging::FillFields(text, source, &filled, detail)) return false;
    // A cell's line breaks, "\r\n" or "\n", break the label's line.
    size_t start = 0;
    // "a\r\nb\n" gives the lines "a", "b" and an empty one: each pass takes the text up to a '\n',
    // and the rest is added after the loop.
    for (size_t end; (end = filled.find('\n', start)) != std::string::npos; start = end + 1) {
      // The end > start test keeps a '\n' at the very beginning from reading index -1.
      const size_t cr = end > start && filled[end - 1] == '\r' ? 1 : 0;
      label->lines.push_back(filled.substr(start, end - start - cr));
    }
    // Runs even when nothing is left, so an empty text still makes one empty line.
    label->lines.push_back(filled.substr(start));
  }
  for (const labelimaging::CodeRequest& code : options.codes) {
    if (!labelimaging::FillFields(code.data, source, &filled, detail)) return false;
    // A code's data keeps its line breaks and does not count towards the text's size.
    label->codes.push_back({code.symbology, filled});
  }
  return CheckSize(*label, detail);
}

// The source is taken by value because it is given pointers into the local table, which must not
// outlive this call in the caller's source.
ExitStatus FromTable(const Options& options, const std::string& text, labelimaging::FieldSource source,
                     std::vector<LabelContent>* labels, std::string* message) {
  const std::string name = SourceName(options.from);
  labelimaging::BatchTable table;
  labelimaging::TableError error;
  const labelimaging::TableFormat format =
      FromFormatOf(options) == FromFormat::kTsv ? labelimaging::TableFormat::kTsv : labelimaging::TableFormat::kCsv;
  if (!labelimaging::ReadBatchTable(text, format, options.header, &table, &error)) {
    *message = name + ":" + std::to_string(error.line) + ": column " + std::to_string(error.column) + ": " + error.what;
    return ExitStatus::kBadTable;
  }
  source.names = &table.header;
  for (size_t i = 0; i < table.rows.size(); ++i) {
    const labelimaging::TableRow& row = table.rows[i];
    source.cells = &row.cells;
    // The cast makes the product at least a long long. With start 10 and step 5, the third row (i
    // = 2) gets 20.
    source.serial = options.serial_start + static_cast<long long>(i) * options.serial_step;
    LabelContent label;
    std::string detail;
    // Without TEXT the row's cells are the label's lines, as they stand.
    if (!FillLabel(options.lines.empty() ? std::vector<std::string>{} : options.lines, options, source, &label,
                   &detail)) {
      *message = name + ":" + std::to_string(row.line) + ": " + detail;
      return ExitStatus::kBadTable;
    }
    // FillLabel had no templates here and filled only the codes. The cells are copied without
    // filling fields, so a "{n}" in a cell stays as written.
    if (options.lines.empty()) label.lines = row.cells;
    // FillLabel's own size check saw no lines, so the cells need this one.
    if (options.lines.empty() && !CheckSize(label, &detail)) {
      *message = name + ":" + std::to_string(row.line) + ": " + detail;
      return ExitStatus::kBadTable;
    }
    labels->push_back(std::move(label));
  }
  return ExitStatus::kOk;
}

// The labels a run prints, copies included, within kMaxLabels.
ExitStatus CheckCount(const Options& options, const std::vector<LabelContent>& labels, std::string* message) {
  // Numbered copies are already labels of their own and must not be multiplied again. Otherwise
  // 4000 labels of 3 copies count as 12000, over the limit of 10000.
  const size_t copies = CopiesAreNumbered(options) ? 1 : static_cast<size_t>(options.copies);
  if (labels.size() * copies <= kMaxLabels) return ExitStatus::kOk;
  *message = SourceName(options.from) + ": " + std::to_string(labels.size()) + " labels" +
             (copies > 1 ? " of " + std::to_string(copies) + " copies" : "") + ", more than the " +
             std::to_string(kMaxLabels) + " a run prints";
  return ExitStatus::kBadTable;
}

}  // namespace

ExitStatus MakeLabelContents(const Options& options, const std::tm& date, std::vector<LabelContent>* labels,
                             std::string* message) {
  labelimaging::FieldSource source;
  source.date = date;
  source.serial = options.serial_start;
  std::string detail;
  if (options.from.empty()) {
    // Numbered copies each need their own serial number and so their own content; otherwise one
    // label is made, whatever the number of copies.
    const int count = CopiesAreNumbered(options) ? options.copies : 1;
    for (int i = 0; i < count; ++i) {
      source.serial = options.serial_start + static_cast<long long>(i) * options.serial_step;
      LabelContent label;
      if (!FillLabel(options.lines, options, source, &label, &detail)) {
        *message = "the label: " + detail;
        return ExitStatus::kBadTable;
      }
      labels->push_back(std::move(label));
    }
    return ExitStatus::kOk;
  }
  std::string text;
  if (!ReadLabelText(options.from, &text)) {
    *message = "cannot read " + options.from + ": " + std::strerror(errno);
    return ExitStatus::kFile;
  }
  if (IsTable(options)) {
    const ExitStatus status = FromTable(options, text, source, labels, message);
    // The count is checked only after success, so that it can't replace the message about a bad
    // row.
    return status == ExitStatus::kOk ? CheckCount(options, *labels, message) : status;
  }
  const std::vector<LabelLines> lines = LabelsOfText(text);
  // Serial numbers follow the label's index from 0, while the message counts labels from 1.
  for (size_t i = 0; i < lines.size(); ++i) {
    source.serial = options.serial_start + static_cast<long long>(i) * options.serial_step;
    LabelContent label;
    if (!FillLabel(lines[i], options, source, &label, &detail)) {
      *message = SourceName(options.from) + ": label " + std::to_string(i + 1) + ": " + detail;
      return ExitStatus::kBadTable;
    }
    labels->push_back(std::move(label));
  }
  return CheckCount(options, *labels, message);
}

}  // namespace labelprint
