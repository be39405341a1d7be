// The command line read into Options: "--name value" or "--name=value" for
// the long options, "-d value" for the short ones, "--" before a TEXT that
// starts with a dash.
#include "labelprint/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "imaging/model_table.h"

namespace labelprint {
namespace {

constexpr char kUsage[] =
    "usage: labelprint [-d DEST | -o FILE [-m MODEL]] [--tape NAME|auto] [--length MM|auto] [--margin MM]\n"
    "                  [--font \"FAMILY STYLE\"] [--size PT|auto] [--align left|center|right]\n"
    "                  [--qr TEXT] [--barcode TYPE:TEXT] [--code-text on|off|auto] [--image FILE]...\n"
    "                  [--frame square|rounded[:DOTS]] [--invert]\n"
    "                  [--from FILE] [--copies N] [--cut each|end|none] [--preview PNG] [--pdf FILE]\n"
    "                  [--pdf-raster FILE] [TEXT...]\n";

bool ParseNumber(const std::string& text, double min, double max, double* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < min || v > max) return false;
  *value = v;
  return true;
}

// "square", "rounded", "square:2", "rounded:1", or "none".
bool ParseFrame(const std::string& text, labelimaging::Frame* frame) {
  const size_t colon = text.find(':');
  const std::string shape = text.substr(0, colon);
  const std::string dots = colon == std::string::npos ? "1" : text.substr(colon + 1);
  if (dots != "1" && dots != "2") return false;
  if (shape == "square") frame->shape = labelimaging::FrameShape::kSquare;
  else if (shape == "rounded") frame->shape = labelimaging::FrameShape::kRounded;
  else if (shape == "none" && colon == std::string::npos) frame->shape = labelimaging::FrameShape::kNone;
  else return false;
  frame->dots = dots == "2" ? 2 : 1;
  return true;
}

struct Parser {
  Options* options;
  std::string* message;

  ExitStatus Usage(const std::string& what) {
    *message = what;
    return ExitStatus::kUsage;
  }

  ExitStatus BadValue(std::string_view name, const std::string& value) {
    return Usage("no " + std::string(name) + " \"" + value + "\"");
  }

  // One option and its value.
  ExitStatus Take(std::string_view name, const std::string& value) {
    Options& o = *options;
    double number = 0;
    if (name == "-d") {
      o.destination = value;
    } else if (name == "-o") {
      o.output = value;
    } else if (name == "-m") {
      if (labelimaging::FindModel(value) == nullptr) {
        *message = "no model \"" + value + "\"";
        return ExitStatus::kUnknownName;
      }
      o.model = value;
    } else if (name == "--tape") {
      if (value != "auto" && labelimaging::FindTape(value) == nullptr) {
        *message = "no tape \"" + value + "\"";
        return ExitStatus::kUnknownName;
      }
      o.tape = value;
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
      o.codes.push_back({labelimaging::Symbology::kQr, value});
    } else if (name == "--barcode") {
      const size_t colon = value.find(':');
      if (colon == std::string::npos) return Usage("--barcode takes TYPE:TEXT, not \"" + value + "\"");
      labelimaging::CodeRequest code;
      code.data = value.substr(colon + 1);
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
      if (!ParseFrame(value, &o.frame)) return BadValue("frame", value);
    } else if (name == "--invert") {
      if (!value.empty()) return Usage("--invert takes no value");
      o.invert = true;
    } else if (name == "--image") {
      o.images.push_back(value);
    } else if (name == "--from") {
      o.from = value;
    } else if (name == "--copies") {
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

  ExitStatus Check() {
    const Options& o = *options;
    if (!o.destination.empty() && !o.output.empty()) return Usage("-d and -o cannot go together");
    if (!o.model.empty() && o.output.empty()) return Usage("-m goes with -o");
    if (o.tape == "auto" && o.destination.empty()) return Usage("--tape auto asks the destination: it needs -d");
    if (!o.from.empty() && !o.lines.empty()) return Usage("--from and TEXT cannot go together");
    if (o.destination.empty() && o.output.empty() && o.preview.empty() && o.pdf.empty() && o.pdf_raster.empty()) {
      return Usage("nowhere to print: give -d, -o, --preview or --pdf");
    }
    return ExitStatus::kOk;
  }
};

bool TakesValue(std::string_view name) { return name != "--help" && name != "-h" && name != "--invert"; }

}  // namespace

const char* UsageText() { return kUsage; }

ExitStatus ParseOptions(int argc, const char* const* argv, Options* options, std::string* message) {
  Parser parser{options, message};
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
      options->lines.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options->help = true;
      return ExitStatus::kOk;
    }
    std::string name = arg, value;
    bool have_value = false;
    if (arg.rfind("--", 0) == 0) {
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
    if (!have_value && TakesValue(name)) {
      if (i + 1 >= argc) return parser.Usage(name + " needs a value");
      value = argv[++i];
    }
    const ExitStatus status = parser.Take(name, value);
    if (status != ExitStatus::kOk) return status;
  }
  return parser.Check();
}

}  // namespace labelprint
