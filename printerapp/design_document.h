// The document of the "Print a label" page: the form's lines of text and its
// code, kept as a small text file that the job carries to the printer's
// filter, which draws it on the tape loaded when the job prints. Copies go
// with the job, not the document.
//
//   labelprint-design 1
//   align center
//   frame rounded:2
//   code qr
//   data https://example.org/p17
//   line PORT 17
//   line rack 3
//
// A backslash, a line feed and a carriage return in a value are written
// "\\", "\n" and "\r". The layout choices (design_choices.h) are
// written only where they differ from the defaults.
//
// A batch (a label for each row of a table, design_batch.h) is version 2:
// the lines and the code's data are templates with {fields}, and the
// table's whole text follows, so the filter checks it as the page does:
//
//   labelprint-design 2
//   code qr
//   data https://inv.example/{id}
//   line {name}
//   table csv
//   rows id,name\n17,"Smith, J."\n
//
// Version 1 documents (no table) still read as before.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "imaging/batch_table.h"
#include "imaging/label_design.h"
#include "printerapp/design_choices.h"

namespace printerapp {

// The document format the page's jobs carry.
inline constexpr const char* kDesignFormat = "application/vnd.labelprint-design";

// The longest batch table, and the longest document taken: a table
// escaped may double, and the design itself is small.
inline constexpr size_t kMaxTableBytes = 1024 * 1024;
inline constexpr size_t kMaxDesignBytes = 2 * kMaxTableBytes + 64 * 1024;
// The most lines: far more than a label holds.
inline constexpr size_t kMaxDesignLines = 64;
// copies-supported of PAPPL's printers.
inline constexpr int kMaxDesignCopies = 999;

struct DesignDocument {
  std::vector<std::string> lines;  // UTF-8, a label line each
  bool has_code = false;
  labelimaging::Symbology symbology = labelimaging::Symbology::kQr;
  std::string code_data;
  int copies = 0;  // 1..kMaxDesignCopies; 0: as many as the job asks
  DesignChoices choices;
  // A batch: the table's text, CSV or TSV with a header row; empty for
  // one label.
  std::string table;
  labelimaging::TableFormat table_format = labelimaging::TableFormat::kCsv;

  bool operator==(const DesignDocument&) const = default;
};

enum class DesignParse {
  kOk,
  kNotADesign,  // no "labelprint-design 1" (or 2) first line
  kMalformed,   // an unknown key, a bad escape, an unknown code, bad copies, a key twice
  kTooLarge,    // over kMaxDesignBytes or kMaxDesignLines
};

std::string FormatDesign(const DesignDocument& document);
[[nodiscard]] DesignParse ParseDesign(std::string_view text, DesignDocument* document);

// The text of the page's textarea as lines: split at line ends (CR LF,
// LF or CR), trailing blank lines dropped; blank lines between text stay.
std::vector<std::string> SplitTextLines(std::string_view text);

// The design DrawLabel takes: the lines, the code and the choices.
labelimaging::LabelDesign LabelDesignOf(const DesignDocument& document);

}  // namespace printerapp
