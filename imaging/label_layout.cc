// The layout of a designed label: codes, then the pictures, then the text,
// one after another along the tape between the margins, each filling the
// height inside the frame (all of the printable height without one). A
// linear code with its human-readable text keeps the lowest part of that
// height for the text.
#include "imaging/label_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "imaging/missing_glyphs.h"
#include "imaging/model_table.h"

namespace labelimaging {
namespace {

constexpr double kDotsPerMm = 180.0 / 25.4;
constexpr int kLinearModuleDots = 2;  // 0.28 mm bars: read by any scanner at 180 dpi
constexpr int kGapDots = 14;          // 2 mm between two items
constexpr int kFrameGapDots = 2;      // blank dots between the frame and the content, across
constexpr int kFramePadDots = 7;      // and along the tape (1 mm)
constexpr int kCodeTextGapDots = 2;   // between the bars and their text
constexpr int kCodeTextMinDots = 12;  // the smallest text people read

int MmToDots(double mm) { return static_cast<int>(std::lround(mm * kDotsPerMm)); }

// "30" for a length as the user gave it, "12.3" for a measured one.
std::string MmText(double mm) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", mm);
  return text;
}
std::string Mm(double dots) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", dots / kDotsPerMm);
  return text;
}

bool WantsCodeText(const LabelDesign& design, const Tape& tape) {
  switch (design.code_text) {
    case CodeText::kOn: return true;
    case CodeText::kOff: return false;
    case CodeText::kAuto: return tape.sold_width_mm >= kCodeTextMinTapeMm;
  }
  return false;
}

// The text of a TextBlock as the user reads of it.
DesignError TextError(TextResult result, const std::string& why, std::string* detail) {
  switch (result) {
    case TextResult::kOk: return DesignError::kNone;
    case TextResult::kUnknownFont: *detail = "no font of the family \"" + why + "\""; return DesignError::kUnknownFont;
    case TextResult::kTooTall: *detail = why; return DesignError::kTooLong;
    case TextResult::kNoMemory: *detail = "out of memory"; return DesignError::kNoMemory;
  }
  return DesignError::kNoMemory;
}

// A linear code's human-readable text, as tall as a fifth of the height.
DesignError SetCodeText(const LabelDesign& design, LabelLayout* layout, LayoutItem* item, int inner,
                        std::string* detail) {
  const int height = std::max(kCodeTextMinDots, static_cast<int>(std::lround(inner * 0.22)));
  if (item->symbol->text.empty() || inner - height - kCodeTextGapDots < inner / 2) return DesignError::kNone;
  auto block = std::make_unique<TextBlock>();
  std::string why;
  const TextResult result = block->Set({item->symbol->text}, design.font, 0, TextAlign::kCenter, height, &why);
  if (result != TextResult::kOk) return TextError(result, why, detail);
  item->bars = inner - block->height() - kCodeTextGapDots;
  item->width = std::max(item->width, block->width());
  item->text = block.get();
  layout->texts.push_back(std::move(block));
  return DesignError::kNone;
}

DesignError MeasureCodes(const LabelDesign& design, bool code_text, int inner, LabelLayout* layout,
                         std::string* detail) {
  layout->symbols.resize(design.codes.size());
  for (size_t i = 0; i < design.codes.size(); ++i) {
    const CodeRequest& code = design.codes[i];
    const std::string name = std::string(SymbologyName(code.symbology)) + " \"" + code.data + "\": ";
    CodeSymbol& symbol = layout->symbols[i];
    std::string why;
    if (code.data.empty() || !EncodeSymbol(code.symbology, code.data, &symbol, &why)) {
      *detail = name + (code.data.empty() ? std::string("no data") : why);
      return DesignError::kCannotEncode;
    }
    LayoutItem item;
    item.kind = LayoutItem::Kind::kCode;
    item.symbol = &symbol;
    item.module = symbol.two_dimensional ? inner / std::max(symbol.rows, 1) : kLinearModuleDots;
    if (item.module < 1) {
      *detail = name + "its " + std::to_string(symbol.rows) + " modules do not fit the tape's " +
                std::to_string(inner) + " dots";
      return DesignError::kCannotEncode;
    }
    item.width = symbol.columns * item.module;
    item.quiet = symbol.quiet_modules * item.module;
    item.bars = symbol.two_dimensional ? symbol.rows * item.module : inner;
    if (code_text && !symbol.two_dimensional) {
      const DesignError error = SetCodeText(design, layout, &item, inner, detail);
      if (error != DesignError::kNone) return error;
    }
    layout->items.push_back(item);
  }
  return DesignError::kNone;
}

void MeasurePictures(const LabelDesign& design, int inner, LabelLayout* layout) {
  for (const GrayImage& picture : design.pictures) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() < static_cast<size_t>(picture.width) * picture.height) {
      continue;
    }
    LayoutItem item;
    item.kind = LayoutItem::Kind::kPicture;
    item.picture = &picture;
    item.width = std::max(1, static_cast<int>(std::lround(static_cast<double>(picture.width) * inner / picture.height)));
    layout->items.push_back(item);
  }
}

DesignError MeasureText(const LabelDesign& design, int inner, LabelLayout* layout, std::string* detail) {
  auto block = std::make_unique<TextBlock>();
  std::string why;
  const TextResult result = block->Set(design.lines, design.font, design.size_pt, design.align, inner, &why);
  if (result != TextResult::kOk) return TextError(result, why, detail);
  if (!design.allow_missing_glyphs && block->unknown_glyphs() > 0) {
    *detail = MissingGlyphsText(block->MissingCharacters(), design.font);
    return DesignError::kMissingGlyphs;
  }
  LayoutItem item;
  item.kind = LayoutItem::Kind::kText;
  item.width = block->width();
  item.text = block.get();
  layout->texts.push_back(std::move(block));
  layout->items.push_back(item);
  return DesignError::kNone;
}

// Where each item starts and how long the label is; a code's quiet zone
// may lie in the margin or the gap when they are as wide, never under the
// frame's line.
DesignError PlaceItems(const LabelDesign& design, LabelLayout* layout, std::string* detail) {
  std::vector<LayoutItem>& items = layout->items;
  const bool framed = layout->frame.shape != FrameShape::kNone;
  const int margin = layout->margin;
  auto edge = [&](int quiet) {
    return framed ? margin + layout->frame.dots + std::max(kFramePadDots, quiet) : std::max(margin, quiet);
  };
  int x = edge(items.front().quiet);
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) x += std::max({kGapDots, items[i - 1].quiet, items[i].quiet});
    items[i].start = x;
    x += items[i].width;
  }
  const int natural = x + edge(items.back().quiet);
  const int longest = LengthDotsMm(kCustomLengthMm.max);
  layout->length = natural;
  if (design.length_mm <= 0) {
    if (natural <= longest) return DesignError::kNone;
    *detail = "the content needs " + Mm(natural) + " mm, more than the longest label (" + Mm(longest) + " mm)";
    return DesignError::kTooLarge;
  }
  layout->length = LengthDotsMm(design.length_mm);
  if (layout->length > longest) {
    *detail = "a label of " + MmText(design.length_mm) + " mm is longer than the longest label (" + Mm(longest) + " mm)";
    return DesignError::kTooLarge;
  }
  if (natural > layout->length) {
    *detail = "the content is " + Mm(natural - layout->length) + " mm longer than the " + MmText(design.length_mm) +
              " mm label";
    return DesignError::kTooLong;
  }
  // The spare tape goes where the alignment puts the text.
  const int spare = layout->length - natural;
  const int shift = design.align == TextAlign::kLeft ? 0 : design.align == TextAlign::kCenter ? spare / 2 : spare;
  for (LayoutItem& item : items) item.start += shift;
  return DesignError::kNone;
}

}  // namespace

DesignError LayOutLabel(const LabelDesign& design, const Tape& tape, LabelLayout* layout, std::string* detail) {
  // Blank lines alone are nothing to print, on every front end.
  const bool has_text = std::any_of(design.lines.begin(), design.lines.end(), [](const std::string& line) {
    return line.find_first_not_of(" \t\r\n\f\v") != std::string::npos;
  });
  layout->dots = tape.printable_dots;
  layout->frame = design.frame;
  layout->frame.dots = std::clamp(design.frame.dots, 1, 2);
  layout->invert = design.invert;
  layout->margin = MmToDots(std::max(design.margin_mm, 0.0));
  layout->inset = design.frame.shape == FrameShape::kNone ? 0 : layout->frame.dots + kFrameGapDots;
  const int inner = layout->dots - 2 * layout->inset;
  DesignError error = MeasureCodes(design, WantsCodeText(design, tape), inner, layout, detail);
  if (error != DesignError::kNone) return error;
  MeasurePictures(design, inner, layout);
  if (has_text) error = MeasureText(design, inner, layout, detail);
  if (error != DesignError::kNone) return error;
  if (layout->items.empty()) {
    *detail = "nothing to print";
    return DesignError::kEmpty;
  }
  return PlaceItems(design, layout, detail);
}

}  // namespace labelimaging
