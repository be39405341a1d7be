// Fuzzes the page stage's reader of Ghostscript's pages (raw PGM) as the CUPS
// filter and labelplace feed it: the same bytes cut in two at any point must
// give the same result and the same page images as in one piece; every page
// read gives exactly one label page image of the label's size, one PAGE line,
// and at most one INFO line in all.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cupsfilter/page_stage.h"
#include "fuzz/fuzz_input.h"

namespace {

using cupsfilter::PageStage;
using cupsfilter::PageStageConfig;

[[noreturn]] void Fail(const std::string& what) { fuzzkit::Fail("page_stage_fuzz", what); }

struct Run {
  bool ok = true;
  std::string out;
  std::vector<std::string> messages;
  int pages = 0;
  bool at_boundary = true;
};

Run Feed(const PageStageConfig& config, std::string_view stream, size_t cut) {
  Run run;
  PageStage stage(config, [&run](const std::string& line) { run.messages.push_back(line); });
  run.ok = stage.Feed(stream.data(), cut, &run.out);
  if (run.ok) run.ok = stage.Feed(stream.data() + cut, stream.size() - cut, &run.out);
  run.pages = stage.pages_read();
  run.at_boundary = stage.at_page_boundary();
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::ByteReader in(data, size);
  PageStageConfig config;
  // A small label keeps each page cheap: 8 to 39 dots by 8 to 71 lines.
  config.label.dots = 8 + in.Byte() % 32;
  config.label.lines = 8 + in.Byte() % 64;
  config.label.width_mm = labelimaging::PixelsToMm(config.label.dots);
  config.label.length_mm = labelimaging::PixelsToMm(config.label.lines);
  const uint8_t choice = in.Byte();
  config.placement.scaling = static_cast<labelimaging::Scaling>(choice % 4);
  config.placement.orientation = (choice >> 2) % 7;
  config.sheets_per_page = 1 + (choice >> 5);
  config.label_name = "tzS12mm";
  const uint16_t cut_word = in.Word();
  const std::string_view stream = in.Rest();
  const size_t cut = stream.empty() ? 0 : cut_word % (stream.size() + 1);

  const Run whole = Feed(config, stream, stream.size());
  const Run split = Feed(config, stream, cut);
  if (whole.ok != split.ok) Fail("cutting the stream changes its result");
  if (whole.ok && (whole.out != split.out || whole.messages != split.messages || whole.pages != split.pages)) {
    Fail("cutting the stream changes the pages");
  }
  if (!whole.ok) return 0;

  const std::string header =
      "P6\n" + std::to_string(config.label.dots) + " " + std::to_string(config.label.lines) + "\n255\n";
  const size_t page_bytes = header.size() + static_cast<size_t>(config.label.dots) * config.label.lines * 3;
  if (whole.out.size() != page_bytes * static_cast<size_t>(whole.pages)) Fail("output is not one image per page");
  int page_lines = 0, info_lines = 0;
  for (const std::string& line : whole.messages) {
    if (line.starts_with("PAGE: ")) {
      ++page_lines;
      if (line != "PAGE: " + std::to_string(page_lines) + " " + std::to_string(config.sheets_per_page)) {
        Fail("PAGE line out of order: " + line);
      }
    } else if (line.starts_with("INFO: Page ")) {
      ++info_lines;
    } else {
      Fail("unexpected message: " + line);
    }
  }
  if (page_lines != whole.pages || info_lines > 1) Fail("message count");
  for (int p = 0; p < whole.pages; ++p) {
    const size_t at = page_bytes * static_cast<size_t>(p);
    if (whole.out.compare(at, header.size(), header) != 0) Fail("page image header");
    for (size_t i = at + header.size(); i + 2 < at + page_bytes; i += 3) {
      if (whole.out[i] != whole.out[i + 1] || whole.out[i] != whole.out[i + 2]) Fail("page image not grey");
    }
  }
  return 0;
}
