// Fuzzes the CUPS tool's PPD editing over any PPD bytes and any safe label
// format name: adding a format and deleting it again gives back the PPD byte
// for byte (when its identifier did not occur in it before), the added
// format is found by its name among the "*PageSize" lines.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "papertool/cups_tool.h"
#include "papertool/format_file.h"
#include "papertool/label_format.h"

namespace {

using namespace papertool;

[[noreturn]] void Fail(const std::string& what) { fuzzkit::Fail("ppd_edit_fuzz", what); }

// Lines as the tool reads them: line end included, the last may lack it.
template <typename Edit>
std::string EditLines(std::string_view text, Edit edit) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    edit(text.substr(start, end - start), &out);
    start = end;
  }
  return out;
}

bool HasLineStartingWith(std::string_view text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) == prefix) return true;
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    if (text.substr(at + 1, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzkit::MemFile file("ppd");
  fuzzkit::ByteReader in(data, size);
  const std::string name(in.Text(40));
  const int64_t width = in.Byte();
  const int64_t length = in.Word();
  const int64_t dots = in.Byte();
  const ClockReading clock{in.Byte(), in.Word()};
  // Once a device URI line; still read so that the seed corpus keeps its
  // layout.
  (void)in.Text(200);
  const std::string_view ppd = in.Rest();

  if (!IsSafeLabelName(name) || name.size() > static_cast<size_t>(kLabelNameMax)) return 0;
  const std::string id = FormLabelFormatId("", name.size(), width, length, clock);
  const PpdAddEntries entries = MakePpdAddEntries(id, name, dots, length);
  for (const std::string* e :
       {&entries.page_size, &entries.page_region, &entries.imageable_area, &entries.paper_dimension}) {
    if (e->empty() || e->back() != '\n' || e->find('\n') != e->size() - 1) Fail("entry is not one line");
  }

  PpdAddState state;
  const std::string added =
      EditLines(ppd, [&](std::string_view line, std::string* out) { AddPpdLine(line, entries, &state, out); });

  std::string existing;
  file.Set(ppd);
  const bool before = FindLabelFormat(file.path(), name, true, &existing) == FindResult::kFound;
  file.Set(added);
  std::string found;
  const FindResult after = FindLabelFormat(file.path(), name, true, &found);
  // A format of the same name that was there before stays findable unless
  // the PPD lists page sizes after their CloseUI line (then the new entry
  // comes first); the tools delete a name before adding it again.
  if (before && after != FindResult::kFound) Fail("adding hides the format found before");
  if (!before && HasLineStartingWith(ppd, "*CloseUI: *PageSize") && (after != FindResult::kFound || found != id)) {
    Fail("added format not found by its name");
  }

  if (ppd.find(id) != std::string_view::npos) return 0;
  const std::string deleted =
      EditLines(added, [&](std::string_view line, std::string* out) { DeletePpdLine(line, id, out); });
  if (deleted != ppd) Fail("add then delete does not give the PPD back");
  return 0;
}
