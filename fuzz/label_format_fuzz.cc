// Fuzzes the label format records: identifiers and the lines written into
// the model files must be found again by name (by the label format tools and
// by the settings store's custom tape reader), and the lookup over any file
// bytes must agree with matching its lines one by one.
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "common/func_file.h"
#include "fuzz/fuzz_input.h"
#include "papertool/format_file.h"
#include "papertool/label_format.h"

namespace {

using namespace papertool;

[[noreturn]] void Fail(const std::string& what) { fuzzkit::Fail("label_format_fuzz", what); }

void CheckOneLine(const std::string& line) {
  // The first newline must also be the last character, which rejects an entry that an embedded
  // newline would split in two.
  if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) Fail("entry is not one line");
}

void CheckRoundTrip(fuzzkit::ByteReader* in) {
  const std::string name(in->Text(40));
  const uint8_t tape_pick = in->Byte();
  const int64_t width = in->Byte();
  // The factor 977 takes some lengths past 16 bits, up to 65535 * 977 = 64027695.
  const int64_t length = static_cast<int64_t>(in->Word()) * (in->Bool() ? 1 : 977);
  ClockReading clock{static_cast<int64_t>(in->Word()) << 16 | in->Word(), in->Word() % 1000000};
  // A pick beyond the table means no tape, which is the case with the 15-character identifier.
  const std::string_view tape = tape_pick < TapeWidthTable().size() ? TapeWidthTable()[tape_pick].tape_name : "";

  // Formed before the name is checked, so the identifier code also meets the lengths of names that
  // are refused just below.
  const std::string id = FormLabelFormatId(tape, name.size(), width, length, clock);
  if (!IsSafeLabelName(name) || name.size() > static_cast<size_t>(kLabelNameMax)) return;
  if (id.size() != (tape.empty() ? 15u : 25u)) Fail("identifier length");

  const std::string func = FuncFileEntry(id, name);
  const std::string paper = PaperInfEntry(id, name, LengthDots180(length), in->Word());
  CheckOneLine(func);
  CheckOneLine(paper);
  CheckOneLine(ImagingAreaEntry(id, PrintableWidthPoints(in->Word()), LengthPoints(length)));
  for (const std::string* line : {&func, &paper}) {
    std::string found;
    if (!MatchLabelFormatLine(*line, name, &found) || found != id) Fail("entry not found by its name");
    // One character more and one character less must both miss, which shows that the whole name is
    // compared and not a prefix. For "ab" the misses are "abx" and "a".
    const std::string other = name + "x";
    if (MatchLabelFormatLine(*line, other, &found)) Fail("entry found by another name");
    if (!name.empty() && MatchLabelFormatLine(*line, name.substr(0, name.size() - 1), &found)) {
      Fail("entry found by a shorter name");
    }
  }
  if (!tape.empty()) {
    // The settings tool lists what the LPRng tool wrote into the function file.
    std::string bare = func.substr(0, func.size() - 1);
    // The line is handed over without its newline. Only entries with a tape are read back this
    // way, as only they have the 25-character identifier.
    tzstore::CustomTape read{};
    if (!tzstore::ParseCustomTapeLine(bare.c_str(), &read)) Fail("store cannot read the function file entry");
    if (name != read.name || id != read.id) Fail("store reads another name or identifier");
  }
}

// Works out the expected answer with a plain loop over the lines, then asks FindLabelFormat for
// the same name in a file of the same bytes. Both must settle on the first matching line.
void CheckLookup(fuzzkit::ByteReader* in) {
  static fuzzkit::MemFile file("formats");
  const std::string name(in->Text(40));
  const bool page_size_only = in->Bool();
  const std::string_view text = in->Rest();
  file.Set(text);

  std::string want;
  bool found = false;
  size_t start = 0;
  while (start < text.size() && !found) {
    size_t nl = text.find('\n', start);
    // Each line keeps its newline, and the last one may lack it: "a\nb" is tried as "a\n" and then
    // "b".
    size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    std::string_view line = text.substr(start, end - start);
    if (!page_size_only || line.substr(0, 9) == "*PageSize") found = MatchLabelFormatLine(line, name, &want);
    start = end;
  }
  std::string got;
  const FindResult result = FindLabelFormat(file.path(), name, page_size_only, &got);
  if (result != (found ? FindResult::kFound : FindResult::kNotFound)) Fail("lookup disagrees with the lines");
  if (found && got != want) Fail("lookup gives another identifier");
  if (found && got.size() != 15 && got.size() != 25) Fail("identifier of odd length");
}

void CheckNumbers(fuzzkit::ByteReader* in) {
  const std::string digits(in->Text(30));
  int64_t want = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    // Tests before multiplying, so want itself never overflows. From 922337203685477580, a next
    // digit 7 gives exactly the int64 maximum, while 8 exceeds the bound of 922337203685477579 and
    // saturates.
    if (want > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10) {
      want = std::numeric_limits<int64_t>::max();
      break;
    }
    want = want * 10 + (c - '0');
  }
  // Text that is empty or starts with a non-digit must read as 0.
  if (ParseLeadingDecimal(digits) != want) Fail("decimal reading");
  // Conversions take whatever the command line gave.
  int64_t v = 0;
  // Eight bytes fill the whole 64-bit range, negative values included. The results below are
  // dropped: the calls only have to return without a crash or a sanitizer report.
  for (int i = 0; i < 8; ++i) v = v << 8 | in->Byte();
  (void)LengthDots180(v);
  (void)KdWidthDots300(v);
  (void)KdLengthDots300(v);
  (void)LengthPoints(v);
  (void)PickTapeWidthRow(v, in->Bool());
  (void)FindTapeInText(digits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::ByteReader in(data, size);
  // The first byte picks the check. An empty input reads as 0 and so runs the round trip with an
  // empty name and zero values.
  switch (in.Byte() % 3) {
    case 0: CheckRoundTrip(&in); break;
    case 1: CheckNumbers(&in); break;
    default: CheckLookup(&in); break;
  }
  return 0;
}
