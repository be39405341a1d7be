// Fuzzes the "Print a label" page's document reader, which reads what any
// IPP client sends as application/vnd.labelprint-design: a document read
// must write back to a text that reads the same, and a refused one must
// leave nothing of itself; a batch's table is filled as the filter fills
// it, within its row bound, every label a design without a table.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <ctime>

#include "fuzz/fuzz_input.h"
#include "printerapp/design_batch.h"
#include "printerapp/design_document.h"

namespace {

[[noreturn]] void Fail(const std::string& what) { fuzzkit::Fail("design_document_fuzz", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  printerapp::DesignDocument document;
  document.lines = {"left over"};
  const printerapp::DesignParse result = printerapp::ParseDesign(text, &document);
  if (result != printerapp::DesignParse::kOk) {
    if (!(document == printerapp::DesignDocument{})) Fail("a refused document left fields behind");
    return 0;
  }
  if (document.lines.size() > printerapp::kMaxDesignLines) Fail("more lines than a design may have");
  if (document.copies < 0 || document.copies > printerapp::kMaxDesignCopies) Fail("copies out of range");
  if (document.has_code && document.code_data.empty()) Fail("a code without data");
  const std::string written = printerapp::FormatDesign(document);
  printerapp::DesignDocument again;
  if (printerapp::ParseDesign(written, &again) != printerapp::DesignParse::kOk || !(again == document)) {
    Fail("the written document reads otherwise");
  }
  if (document.table.empty()) return 0;
  std::vector<printerapp::BatchLabel> labels;
  std::string message;
  constexpr size_t kRows = 50;  // small, so that the bound is reached
  if (!printerapp::ExpandBatch(document, std::tm{}, kRows, &labels, &message)) {
    if (message.empty() || !labels.empty()) Fail("a refused batch without its reason, or with labels");
    return 0;
  }
  if (labels.empty() || labels.size() > kRows) Fail("a batch's labels out of bounds");
  for (const printerapp::BatchLabel& label : labels) {
    if (!label.document.table.empty() || label.line < 2) Fail("a label with a table, or before the header");
    if (label.document.lines.size() > printerapp::kMaxDesignLines) Fail("a label of more lines than a design");
  }
  return 0;
}
