// Sheet summaries: the settings of the command part in words and the
// label's size, for people checking a job by eye.
#include "preview/sheet_summary.h"

#include <cstdio>

#include "imaging/page_units.h"

namespace labelpreview {
using labelimaging::DecodedSettings;
using labelimaging::MediaKind;
using labelimaging::Sheet;
using labelimaging::TapeLayout;

namespace {

// Turns one decoded sheet into the text that labelpreview prints, without doing any output itself.
// SummarizeSheet builds the lines in a fixed order, taking the media wording from Media and
// lengths from DotsToMm. The tests compare the whole text, so any change of wording or spacing
// shows there.
const char* OnOff(bool on) { return on ? "on" : "off"; }

std::string Media(const Sheet& sheet) {
  const TapeLayout& area = sheet.layout;
  // The range is inclusive: 70 dots from dot 29 end at 29 + 70 - 1 = 98.
  const int last_dot = area.first_dot + area.printable_dots - 1;
  char buf[200];
  switch (static_cast<MediaKind>(sheet.settings.kind)) {
    case MediaKind::kHeatShrinkTube:
    case MediaKind::kTape:
      // The width text is passed with its length, so it need not end with a null byte.
      std::snprintf(buf, sizeof buf, "%s, %.*s (printable %d dots, dots %d to %d)",
                    sheet.settings.kind == 0x00 ? "tape" : "heat-shrink tube",
                    static_cast<int>(area.width_text.size()), area.width_text.data(), area.printable_dots,
                    area.first_dot, last_dot);
      break;
    case MediaKind::kHighResolution:
    // Any kind not listed above also gets this undecided wording.
    default:
      std::snprintf(buf, sizeof buf,
                    "tape or heat-shrink tube (not told at high resolution), %.*s (printable as on tape: %d dots, "
                    "dots %d to %d)",
                    static_cast<int>(area.width_text.size()), area.width_text.data(), area.printable_dots,
                    area.first_dot, last_dot);
      break;
  }
  return buf;
}

}  // namespace

double DotsToMm(double dots) { return labelimaging::PixelsToMm(dots); }

std::string SummarizeSheet(const Sheet& sheet, int number, int total) {
  const DecodedSettings& set = sheet.settings;
  std::string out;
  char buf[256];
  // snprintf cuts a line at 255 characters, line end included, so longer lines need a larger
  // buffer. Argument types must match the format, hence the cast for the margin's %u.
  auto line = [&](const char* format, auto... args) {
    std::snprintf(buf, sizeof buf, format, args...);
    out += buf;
  };
  // Gives the last byte, not the one after it: offset 101 and size 82 end at 182.
  line("sheet %d of %d: bytes %zu to %zu (%zu bytes), ends with 0x%02X\n", number, total, sheet.offset,
       sheet.offset + sheet.size - 1, sheet.size, sheet.last ? 0x1A : 0x0C);
  out += "  media:       " + Media(sheet) + "\n";
  out += set.high_resolution() ? "  resolution:  high (360 or 720 dpi)\n" : "  resolution:  180 dpi\n";
  line("  mirror:      %s\n", OnOff(set.mirror()));
  line("  auto cut:    %s\n", OnOff(set.auto_cut()));
  line("  chain:       %s\n", OnOff(set.chain()));
  line("  no-cut:      %s\n", OnOff(set.no_cut()));
  line("  margin:      %u dots (%.2f mm)\n", static_cast<unsigned>(set.margin_dots), DotsToMm(set.margin_dots));
  out += set.compressed() ? "  compression: on (run-length)\n" : "  compression: off\n";
  // Blank lines count towards the length, the margin does not. The conversion stays at 180 dpi
  // even for a high-resolution sheet.
  line("  lines:       %u, %u of them blank (label length %.2f mm at 180 dpi)\n", sheet.line_count,
       sheet.blank_lines, DotsToMm(sheet.line_count));
  if (sheet.dots_outside_area > 0) {
    line("  warning:     dots outside the printable area: %u\n", sheet.dots_outside_area);
  }
  return out;
}

}  // namespace labelpreview
