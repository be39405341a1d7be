// Fuzzes the "Print a label" page's document reader, which reads what any
// IPP client sends as application/vnd.labelprint-design: a document read
// must write back to a text that reads the same, and a refused one must
// leave nothing of itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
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
  return 0;
}
