// The choices' words both ways: tables of the keywords, numbers in plain
// decimal within labelprint's ranges.
#include "printerapp/design_choices.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "imaging/model_table.h"

namespace printerapp {
namespace {

using labelimaging::CodeText;
using labelimaging::FrameShape;
using labelimaging::TextAlign;

// One keyword with the value it stands for. The first entry of each table is also what ToWord
// falls back to, so the order matters there.
template <typename T>
struct Word {
  const char* word;
  T value;
};
constexpr Word<TextAlign> kAligns[] = {{"left", TextAlign::kLeft}, {"center", TextAlign::kCenter},
                                       {"right", TextAlign::kRight}};
constexpr Word<DesignCut> kCuts[] = {{"printer", DesignCut::kPrinter}, {"each", DesignCut::kEach},
                                     {"end", DesignCut::kEnd}, {"none", DesignCut::kNone}};
constexpr Word<CodeText> kCodeTexts[] = {{"auto", CodeText::kAuto}, {"on", CodeText::kOn}, {"off", CodeText::kOff}};
constexpr Word<FrameShape> kShapes[] = {{"none", FrameShape::kNone}, {"square", FrameShape::kSquare},
                                        {"rounded", FrameShape::kRounded}};

// The match is exact, case included, and `value` keeps what it had when no word fits. The array's
// size is deduced, so a table can grow without a change here.
template <typename T, size_t N>
bool FromWord(const Word<T> (&words)[N], std::string_view text, T* value) {
  for (const Word<T>& word : words) {
    if (text == word.word) {
      *value = word.value;
      return true;
    }
  }
  return false;
}
template <typename T, size_t N>
const char* ToWord(const Word<T> (&words)[N], T value) {
  for (const Word<T>& word : words) {
    if (word.value == value) return word.word;
  }
  // Reached only for a value missing from the table.
  return words[0].word;
}

// "auto" (0) or a number in [min, max].
bool ReadNumber(const std::string& text, double min, double max, double* value) {
  // The one way to ask for 0: both callers pass a minimum of 1, so a typed "0" is refused as out
  // of range.
  if (text == "auto") {
    *value = 0;
    return true;
  }
  // Empty text has no digits for strtod to read. The 32 characters leave room for what NumberText
  // writes, at most 24 for a double.
  if (text.empty() || text.size() > 32) return false;
  // strtod sets errno on overflow but doesn't clear it on success, so an old error would refuse a
  // good number.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // `end` must reach the end of the text: "12pt" stops at the "p". NaN needs its own check, since
  // both range comparisons are false for it.
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < min || v > max) return false;
  *value = v;
  return true;
}

std::string NumberText(double value) {
  if (value <= 0) return "auto";
  // Every digit a double needs: the number reads back as it was.
  char text[40];
  // %g drops trailing zeros, so 14.5 is written as "14.5" in spite of the 17 digits.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string FrameText(const labelimaging::Frame& frame) {
  std::string text = ToWord(kShapes, frame.shape);
  // One dot is the thickness ReadFrame assumes without a suffix, so only 2 is written out.
  if (frame.shape != FrameShape::kNone && frame.dots == 2) text += ":2";
  return text;
}

bool ReadFrame(const std::string& text, labelimaging::Frame* frame) {
  const size_t colon = text.find(':');
  // No colon means one dot, which makes "square" and "square:1" read the same.
  const std::string dots = colon == std::string::npos ? "1" : text.substr(colon + 1);
  if ((dots != "1" && dots != "2") || !FromWord(kShapes, text.substr(0, colon), &frame->shape)) return false;
  // No frame has no thickness, so "none:1" is refused as well as "none:2".
  if (frame->shape == FrameShape::kNone && colon != std::string::npos) return false;
  frame->dots = dots == "2" ? 2 : 1;
  return true;
}

// The order is that of the lines FormatChoices writes, and a key's index is its bit in
// ReadChoice's `seen`. A new key also needs a branch in ChoiceValue and in ReadChoice, whose last
// branch takes whatever key is left.
constexpr const char* kKeys[] = {"font", "size", "align", "length", "cut", "frame", "invert", "codetext"};

}  // namespace

// Compares the choices as words, not as values: a size of 14.5 differs from "auto" and gives "size
// 14.5\n", while left alignment gives nothing.
std::string FormatChoices(const DesignChoices& c) {
  const DesignChoices defaults;
  std::string text;
  for (const char* key : kKeys) {
    const std::string value = ChoiceValue(c, key);
    if (value != ChoiceValue(defaults, key)) text += std::string(key) + " " + value + "\n";
  }
  return text;
}

// An unknown key gives "", the same as the default font or invert being off.
std::string ChoiceValue(const DesignChoices& c, std::string_view key) {
  if (key == "font") return c.font;
  if (key == "size") return NumberText(c.size_pt);
  if (key == "align") return ToWord(kAligns, c.align);
  if (key == "length") return NumberText(c.length_mm);
  if (key == "cut") return ToWord(kCuts, c.cut);
  if (key == "frame") return FrameText(c.frame);
  if (key == "invert") return c.invert ? "on" : "";
  if (key == "codetext") return ToWord(kCodeTexts, c.code_text);
  return "";
}

ChoiceRead ReadChoice(std::string_view key, const std::string& value, DesignChoices* c, unsigned* seen) {
  size_t index = 0;
  while (index < std::size(kKeys) && key != kKeys[index]) ++index;
  // Returned before `seen` is touched, so the caller can go on to try the key as something else.
  if (index == std::size(kKeys)) return ChoiceRead::kNotAChoice;
  // "align" has index 2 and so bit 4; a second "align" finds that bit set and is refused, even
  // with the same value.
  if (*seen & (1u << index)) return ChoiceRead::kBad;
  *seen |= 1u << index;
  bool ok = false;
  if (key == "font") {
    // The document keeps one key a line, so a line break in the name would start another line
    // there. An empty name passes and means the default font.
    ok = value.size() <= 200 && value.find_first_of("\r\n") == std::string::npos;
    if (ok) c->font = value;
  } else if (key == "size") {
    ok = ReadNumber(value, 1, 1000, &c->size_pt);
  } else if (key == "align") {
    ok = FromWord(kAligns, value, &c->align);
  } else if (key == "length") {
    ok = ReadNumber(value, 1, labelimaging::kCustomLengthMm.max, &c->length_mm);
  } else if (key == "cut") {
    ok = FromWord(kCuts, value, &c->cut);
  } else if (key == "frame") {
    ok = ReadFrame(value, &c->frame);
  } else if (key == "invert") {
    // Empty is the word ChoiceValue gives for off, so it has to read back.
    ok = value == "on" || value.empty();
    c->invert = value == "on";
  } else {
    ok = FromWord(kCodeTexts, value, &c->code_text);
  }
  return ok ? ChoiceRead::kOk : ChoiceRead::kBad;
}

// An empty font leaves the design's own in place; the other fields are overwritten, defaults
// included. The cut isn't part of the drawing and goes through DesignCutting instead.
void ApplyChoices(const DesignChoices& c, labelimaging::LabelDesign* design) {
  if (!c.font.empty()) design->font = c.font;
  design->size_pt = c.size_pt;
  design->align = c.align;
  design->length_mm = c.length_mm;
  design->frame = c.frame;
  design->invert = c.invert;
  design->code_text = c.code_text;
}

bool DesignCutting(DesignCut cut, labelimaging::Cutting* cutting) {
  switch (cut) {
    // `cutting` stays untouched, so the caller keeps the printer's setting.
    case DesignCut::kPrinter: return false;
    case DesignCut::kEach: *cutting = labelimaging::Cutting::kAutoCut; return true;
    case DesignCut::kEnd: *cutting = labelimaging::Cutting::kChain; return true;
    case DesignCut::kNone: *cutting = labelimaging::Cutting::kNoCut; return true;
  }
  // Reached only by a value outside the enum, which counts as the printer's setting.
  return false;
}

}  // namespace printerapp
