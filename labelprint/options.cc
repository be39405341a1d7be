// The command line read into Options: "--name value" or "--name=value" for
// the long options, "-d value" for the short ones, "--" before a TEXT that
// starts with a dash.
#include "labelprint/options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "imaging/model_table.h"
#include "labelprint/tape_names.h"

namespace labelprint {
namespace {

// Shown alone after a usage error, and as the first part of --help.
constexpr char kUsage[] =
    "usage: labelprint [-d DEST | -o FILE [-m MODEL]] [--tape NAME|auto] [--length MM|auto] [--same-length]\n"
    "                  [--margin MM] [--font \"FAMILY STYLE\"] [--size PT|auto] [--align left|center|right]\n"
    "                  [--qr TEXT] [--barcode TYPE:TEXT] [--code-text on|off|auto] [--image FILE]...\n"
    "                  [--frame square|rounded[:DOTS]] [--invert] [--allow-missing-glyphs]\n"
    "                  [--from FILE [--csv|--tsv|--lines] [--no-header]] [--serial START[:STEP]]\n"
    "                  [--copies N] [--cut each|end|none] [--preview PNG] [--pdf FILE]\n"
    "                  [--pdf-raster FILE] [TEXT...]\n"
    "       labelprint --list-tapes [-m MODEL | -d DEST] | --list-models | --list-fonts | --version | --help\n";

// Appended straight to kUsage by HelpText; the empty first line separates the two.
constexpr char kHelp[] =
    "\n"
    "  -d DEST            print to a CUPS queue or an ipp:// printer\n"
    "  -o FILE            write the printer's job stream (\"-\": standard output; a device is written in place)\n"
    "  -m MODEL           the model the job stream of -o is for (--list-models; default lw4100dx)\n"
    "  --tape NAME|auto   the tape: 12, 12mm, \"12 mm\", \"12mm tube\", hs12mm, tzS12mm, 21x45 (die-cut);\n"
    "                     auto: the one DEST has loaded\n"
    "  --length MM|auto   a fixed label length, or (auto, the default) each label as long as its content\n"
    "  --same-length      every label of the job as long as the longest\n"
    "  --margin MM        blank tape before and after the content (default 2)\n"
    "  --font NAME        the font, as \"FAMILY STYLE\" (--list-fonts; default \"DejaVu Sans\")\n"
    "  --size PT|auto     the text's size in points, or (auto) filling the tape's height\n"
    "  --align WHERE      the text's alignment: left, center or right\n"
    "  --qr TEXT          a QR code of TEXT before the text\n"
    "  --barcode T:TEXT   a code128, ean13, code39, datamatrix or qr code of TEXT\n"
    "  --code-text WHEN   the text under a linear code: on, off, or (auto) from 12 mm tape up\n"
    "  --image FILE       a PNG or JPEG picture, scaled to the tape's height; each --image its own item\n"
    "  --frame SHAPE[:N]  a square or rounded border of 1 or 2 dots round the content\n"
    "  --invert           white on black\n"
    "  --allow-missing-glyphs  print characters no installed font has as boxes instead of refusing\n"
    "  --from FILE        a label a line of FILE (\"-\": standard input), or a row of a .csv or .tsv table\n"
    "  --csv, --tsv, --lines  read --from as CSV, TSV or plain lines, whatever its name\n"
    "  --no-header        the table's first row is a label, not column names ({1}, {2}, ... only)\n"
    "  --serial START[:STEP]  {n} counts from START by STEP (default 1:1); copies of one label are numbered\n"
    "  --copies N         print each label N times\n"
    "  --cut WHEN         each (after every label), end (after the last) or none\n"
    "  --preview PNG      draw the labels as PNG pictures\n"
    "  --pdf FILE         write the labels as a vector PDF at their real size (text as text)\n"
    "  --pdf-raster FILE  write the labels as a PDF of the 180 dpi pictures the tape gets\n"
    "  --list-tapes       the tapes of -m MODEL (or the default model), the one DEST has loaded marked\n"
    "  --list-models      the models -m takes\n"
    "  --list-fonts       the font families installed and the scripts each covers\n"
    "  --version          labelprint's version\n"
    "  TEXT               a line of the label; in TEXT, --qr and --barcode: {column}, {1}, {n}, {n:04}, {date},\n"
    "                     {date:%d.%m.%Y}; {{ and }} are braces\n";

// The whole text must be one number from `min` to `max`, both included. `value` is written only on
// success, so a caller's default survives a refusal.
bool ParseNumber(const std::string& text, double min, double max, double* value) {
  // strtod converts nothing from an empty text and leaves `end` at the terminator, so without this
  // line "" would read as 0.
  if (text.empty()) return false;
  // strtod sets errno on overflow but never clears it; an old error would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The check of `end` refuses trailing text such as "12mm". isfinite is needed for "nan", which
  // is neither below `min` nor above `max` and would pass the range.
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < min || v > max) return false;
  *value = v;
  return true;
}

// "START" or "START:STEP", whole numbers; a step of 0 numbers nothing.
bool ParseSerial(const std::string& text, long long* start, long long* step) {
  // Without a colon `find` gives npos, and substr(0, npos) is the whole text: "7" leaves the step
  // at 1, while "7:5" gives start 7 and step 5.
  const size_t colon = text.find(':');
  double first = 0, by = 1;
  // A double holds every whole number up to 2^53, about 9.007e15, so within 1e15 the casts below
  // are exact. Comparing with floor refuses fractions such as "1.5".
  if (!ParseNumber(text.substr(0, colon), -1e15, 1e15, &first) || first != std::floor(first)) return false;
  // A colon with nothing after it, as in "7:", is refused because ParseNumber takes no empty text.
  // Negative steps are allowed and count down.
  if (colon != std::string::npos &&
      (!ParseNumber(text.substr(colon + 1), -1e15, 1e15, &by) || by != std::floor(by) || by == 0)) {
    return false;
  }
  *start = static_cast<long long>(first);
  *step = static_cast<long long>(by);
  return true;
}

// "square", "rounded", "square:2", "rounded:1", or "none".
bool ParseFrame(const std::string& text, labelimaging::Frame* frame) {
  const size_t colon = text.find(':');
  const std::string shape = text.substr(0, colon);
  // A missing thickness means 1 dot, but "square:" has an empty one and is refused by the next
  // line.
  const std::string dots = colon == std::string::npos ? "1" : text.substr(colon + 1);
  if (dots != "1" && dots != "2") return false;
  // "none" is accepted only without a colon, so "none:1" is refused although its dots are valid.
  // Each refusal returns before `frame` is changed.
  if (shape == "square") frame->shape = labelimaging::FrameShape::kSquare;
  else if (shape == "rounded") frame->shape = labelimaging::FrameShape::kRounded;
  else if (shape == "none" && colon == std::string::npos) frame->shape = labelimaging::FrameShape::kNone;
  else return false;
  frame->dots = dots == "2" ? 2 : 1;
  return true;
}

// Works on the caller's Options and message, which it does not own. ParseOptions calls Take for
// each option with a value, then Check once, when all of them are known.
struct Parser {
  Options* options;
  std::string* message;

  // The status makes main print the usage text after this message.
  ExitStatus Usage(const std::string& what) {
    *message = what;
    return ExitStatus::kUsage;
  }

  // For the name "length" and the value "abc" the message reads: no length "abc".
  ExitStatus BadValue(std::string_view name, const std::string& value) {
    return Usage("no " + std::string(name) + " \"" + value + "\"");
  }

  // --tape: "auto", a tape as people name it, or a die-cut label's size.
  ExitStatus TakeTape(const std::string& value) {
    Options& o = *options;
    if (value == "auto") {
      // The word itself is stored; Check later makes sure that there is a destination to ask.
      o.tape = value;
      return ExitStatus::kOk;
    }
    const labelimaging::Tape* tape = TapeOfName(value);
    // The tape names come first; a text is tried as a die-cut size only when no tape answers to
    // it.
    const labelimaging::MediaSpec* die_cut = tape == nullptr ? DieCutOfName(value) : nullptr;
    // A die-cut label is kept as two things: the tape that stands for it, in `tape`, and its own
    // media item, in `die_cut`.
    if (die_cut != nullptr) tape = TapeOfDieCut(*die_cut);
    if (tape == nullptr) {
      *message = UnknownTapeText(value, o.model);
      return ExitStatus::kUnknownName;
    }
    o.tape = tape->name;
    // Both die-cut fields are written for an ordinary tape too, so a later --tape 12mm clears what
    // an earlier die-cut size left behind.
    o.die_cut = die_cut != nullptr ? std::string(die_cut->name) : "";
    o.die_cut_length_mm = die_cut != nullptr ? die_cut->length_mm : 0;
    return ExitStatus::kOk;
  }

  // One option and its value.
  ExitStatus Take(std::string_view name, const std::string& value) {
    // A repeated option replaces its earlier value, except --qr, --barcode and --image, which add
    // to their lists in the order given.
    Options& o = *options;
    double number = 0;
    if (name == "-d") {
      o.destination = value;
    } else if (name == "-o") {
      o.output = value;
    } else if (name == "-m") {
      // Checked here so that later code, such as the tape listing, can look the model up and rely
      // on finding it.
      if (labelimaging::FindModel(value) == nullptr) {
        *message = "no model \"" + value + "\"";
        return ExitStatus::kUnknownName;
      }
      o.model = value;
    } else if (name == "--tape") {
      return TakeTape(value);
    } else if (name == "--length") {
      if (value == "auto") {
        o.length_mm = 0;
      } else if (ParseNumber(value, 1, labelimaging::kCustomLengthMm.max, &number)) {
        o.length_mm = number;
      } else {
        return BadValue("length", value);
      }
    } else if (name == "--margin") {
      if (!ParseNumber(value, labelimaging::kMarginRange.min, labelimaging::kMarginRange.max, &number)) {
        return BadValue("margin", value);
      }
      o.margin_mm = number;
    } else if (name == "--font") {
      o.font = value;
    } else if (name == "--size") {
      if (value == "auto") {
        o.size_pt = 0;
      } else if (ParseNumber(value, 1, 1000, &number)) {
        o.size_pt = number;
      } else {
        return BadValue("size", value);
      }
    } else if (name == "--align") {
      if (value == "left") o.align = labelimaging::TextAlign::kLeft;
      else if (value == "center") o.align = labelimaging::TextAlign::kCenter;
      else if (value == "right") o.align = labelimaging::TextAlign::kRight;
      else return BadValue("alignment", value);
    } else if (name == "--qr") {
      // Shares the list with --barcode, so codes from both options keep their order on the command
      // line.
      o.codes.push_back({labelimaging::Symbology::kQr, value});
    } else if (name == "--barcode") {
      // Only the first colon separates, so the text may hold more of them: "qr:a:b" is the type
      // "qr" with the text "a:b".
      const size_t colon = value.find(':');
      if (colon == std::string::npos) return Usage("--barcode takes TYPE:TEXT, not \"" + value + "\"");
      labelimaging::CodeRequest code;
      code.data = value.substr(colon + 1);
      // The type is checked, but not whether the text suits it.
      if (!labelimaging::ParseSymbology(value.substr(0, colon), &code.symbology)) {
        *message = "no symbology \"" + value.substr(0, colon) + "\" (code128, ean13, code39, datamatrix, qr)";
        return ExitStatus::kUnknownSymbology;
      }
      o.codes.push_back(code);
    } else if (name == "--code-text") {
      if (value == "on") o.code_text = labelimaging::CodeText::kOn;
      else if (value == "off") o.code_text = labelimaging::CodeText::kOff;
      else if (value == "auto") o.code_text = labelimaging::CodeText::kAuto;
      else return BadValue("code text", value);
    } else if (name == "--frame") {
      // Written straight into the options, since ParseFrame leaves its target alone when it
      // refuses.
      if (!ParseFrame(value, &o.frame)) return BadValue("frame", value);
    } else if (name == "--invert") {
      return Usage("--invert takes no value");  // --invert=...: the flag itself is taken alone
    } else if (name == "--image") {
      o.images.push_back(value);
    } else if (name == "--from") {
      o.from = value;
    } else if (name == "--serial") {
      if (!ParseSerial(value, &o.serial_start, &o.serial_step)) return BadValue("serial number", value);
      // Kept apart from the numbers because --serial 1:1 equals the defaults and could not be told
      // from them.
      o.serial = true;
    } else if (name == "--copies") {
      // The floor comparison refuses "2.5", which lies between whole numbers, so the cast below
      // drops no fraction.
      if (!ParseNumber(value, labelimaging::kCopiesRange.min, labelimaging::kCopiesRange.max, &number) ||
          number != std::floor(number)) {
        return BadValue("number of copies", value);
      }
      o.copies = static_cast<int>(number);
    } else if (name == "--cut") {
      if (value == "each") o.cutting = labelimaging::Cutting::kAutoCut;
      else if (value == "end") o.cutting = labelimaging::Cutting::kChain;
      else if (value == "none") o.cutting = labelimaging::Cutting::kNoCut;
      else return BadValue("cutting", value);
    } else if (name == "--preview") {
      o.preview = value;
    } else if (name == "--pdf") {
      o.pdf = value;
    } else if (name == "--pdf-raster") {
      o.pdf_raster = value;
    } else {
      return Usage("unknown option " + std::string(name));
    }
    return ExitStatus::kOk;
  }

  // These rules tie options to each other and must wait for the last argument: "-m X -o F" and "-o
  // F -m X" are equally good. The first rule broken gives the message.
  ExitStatus Check() {
    const Options& o = *options;
    // A listing returns before the rules for printing, which is why --list-tapes takes -m without
    // -o, and needs no place to print to.
    if (o.listing != Listing::kNone) {
      if (!o.output.empty() || !o.lines.empty()) return Usage("a list or the version goes without -o and TEXT");
      return ExitStatus::kOk;
    }
    if (!o.destination.empty() && !o.output.empty()) return Usage("-d and -o cannot go together");
    if (!o.model.empty() && o.output.empty()) return Usage("-m goes with -o");
    // The flags leave no trace of their own; they show as values that differ from the defaults in
    // Options.
    if (o.from.empty() && (o.from_format != FromFormat::kByName || !o.header)) {
      return Usage("--csv, --tsv, --lines and --no-header go with --from");
    }
    if (o.tape == "auto" && o.destination.empty()) return Usage("--tape auto asks the destination: it needs -d");
    // A die-cut label has a fixed length, so --length may only repeat it. With a label of 45 mm,
    // 45 and "auto" (stored as 0) pass, while 50 gives "45 mm long, not 50 mm".
    if (!o.die_cut.empty() && o.length_mm > 0 && o.length_mm != o.die_cut_length_mm) {
      // %g writes at most 13 characters for a double, so two of them and the fixed words fit well
      // within 64.
      char lengths[64];
      std::snprintf(lengths, sizeof lengths, "%g mm long, not %g mm", o.die_cut_length_mm, o.length_mm);
      return Usage("a " + o.die_cut + " label is " + lengths);
    }
    // For plain lines the file supplies the labels' text, so TEXT would compete with it; for a
    // table TEXT is the layout that its columns fill.
    if (!o.from.empty() && !o.lines.empty() && !IsTable(o)) {
      return Usage("--from and TEXT cannot go together, but for a table's columns (--csv, --tsv)");
    }
    // A preview or a PDF is enough by itself, so labels can be drawn without a printer or a job
    // stream.
    if (o.destination.empty() && o.output.empty() && o.preview.empty() && o.pdf.empty() && o.pdf_raster.empty()) {
      return Usage("nowhere to print: give -d, -o, --preview or --pdf");
    }
    return ExitStatus::kOk;
  }
};

// The options that stand alone, without a value.
bool Flag(std::string_view name, Options* o) {
  // Matches the whole argument, so "--csv=x" is not taken here and goes on to Take. Of --csv,
  // --tsv and --lines the last one given wins, and so it is with the listings. False means that
  // the argument is not a flag and nothing was changed.
  if (name == "--csv") o->from_format = FromFormat::kCsv;
  else if (name == "--tsv") o->from_format = FromFormat::kTsv;
  else if (name == "--lines") o->from_format = FromFormat::kLines;
  else if (name == "--no-header") o->header = false;
  else if (name == "--same-length") o->same_length = true;
  else if (name == "--allow-missing-glyphs") o->allow_missing_glyphs = true;
  else if (name == "--invert") o->invert = true;
  else if (name == "--list-tapes") o->listing = Listing::kTapes;
  else if (name == "--list-models") o->listing = Listing::kModels;
  else if (name == "--list-fonts") o->listing = Listing::kFonts;
  else if (name == "--version") o->listing = Listing::kVersion;
  else return false;
  return true;
}

}  // namespace

// The text is a constant with static lifetime; callers must not free it.
const char* UsageText() { return kUsage; }

std::string HelpText() { return std::string(kUsage) + kHelp; }

FromFormat FromFormatOf(const Options& options) {
  // A format given by flag wins over the name: --lines reads "data.csv" as plain lines.
  if (options.from_format != FromFormat::kByName) return options.from_format;
  const auto ends = [&](std::string_view tail) {
    const std::string& name = options.from;
    // Without this check the index below would wrap around for a name shorter than the ending.
    if (name.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
      // Only the name is lowered, so the endings passed in must be in lower case. "A.CSV" has 5
      // characters and ".csv" 4, so the comparison starts at index 1. The cast is needed because
      // tolower is undefined for negative char values.
      if (std::tolower(static_cast<unsigned char>(name[name.size() - tail.size() + i])) != tail[i]) return false;
    }
    return true;
  };
  if (ends(".csv")) return FromFormat::kCsv;
  if (ends(".tsv") || ends(".tab")) return FromFormat::kTsv;
  // Everything else is read as lines, including "-", the standard input, whose name has no ending.
  return FromFormat::kLines;
}

// Reads the arguments from left to right and stops at the first error, leaving `options` filled up
// to there; use it only after kOk. Each argument is tried as TEXT, as "--", as help, as a flag,
// and last as an option with a value.
ExitStatus ParseOptions(int argc, const char* const* argv, Options* options, std::string* message) {
  Parser parser{options, message};
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" and an empty argument are TEXT. Testing for empty first keeps arg[0] within the
    // string, and after "--" everything is TEXT, a second "--" included.
    if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
      options->lines.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      // Returns at once: later arguments are not read and Check does not run, but an error in an
      // earlier argument has already been reported.
      options->help = true;
      return ExitStatus::kOk;
    }
    // Flags must be sorted out before values are fetched, or "--invert Hello" would swallow
    // "Hello" as the value of --invert.
    if (Flag(arg, options)) continue;
    std::string name = arg, value;
    bool have_value = false;
    if (arg.rfind("--", 0) == 0) {
      // The first equals sign splits, so "--qr=a=b" gives the name "--qr" and the value "a=b".
      // "--font=" gives an empty value, which still counts as given.
      const size_t equals = arg.find('=');
      if (equals != std::string::npos) {
        name = arg.substr(0, equals);
        value = arg.substr(equals + 1);
        have_value = true;
      }
    } else if (arg.size() > 2) {  // -dqueue
      name = arg.substr(0, 2);
      value = arg.substr(2);
      have_value = true;
    }
    if (!have_value) {
      if (i + 1 >= argc) return parser.Usage(name + " needs a value");
      // The next argument is taken whatever it looks like, so "-o -" and "--serial -5" work.
      // Moving `i` on keeps the value from being read again as TEXT.
      value = argv[++i];
    }
    const ExitStatus status = parser.Take(name, value);
    if (status != ExitStatus::kOk) return status;
  }
  return parser.Check();
}

}  // namespace labelprint
