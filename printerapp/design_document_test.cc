// The "Print a label" document: what is written reads back the same, the
// written text is what the filter expects, and damaged documents are refused.
#include "printerapp/design_document.h"

#include <gtest/gtest.h>

#include <string>

namespace printerapp {
namespace {

using labelimaging::Symbology;

// Checks the document format from both sides: exact written text, round trips through FormatDesign
// and ParseDesign, and a table of inputs that must be refused with a given result. Round trips
// compare whole documents with operator==, so a field lost in writing or reading shows up. The
// remaining tests cover splitting textarea text and building the design to draw. Each test makes
// its own documents and shares no state with the others.
TEST(DesignDocument, WritesTheFieldsOneALine) {
  DesignDocument document;
  document.lines = {"PORT 17", "", "back\\slash"};
  document.has_code = true;
  document.symbology = Symbology::kEan13;
  document.code_data = "400638133393\n1";
  document.copies = 12;
  EXPECT_EQ(FormatDesign(document),
            "labelprint-design 1\ncopies 12\ncode ean13\ndata 400638133393\\n1\nline PORT 17\nline \nline back\\\\slash\n");
}

// Comparing through the text catches an Escape and Unescape that no longer match, which a test of
// either alone could miss.
TEST(DesignDocument, ReadsBackWhatItWrites) {
  DesignDocument with_code;
  // The third line is a backslash followed by the letter n. It is written with two backslashes,
  // and reading must not turn it into a line feed.
  with_code.lines = {"Ünïcødé ✓", "a\rb", "\\n is not a line feed"};
  with_code.has_code = true;
  with_code.symbology = Symbology::kDataMatrix;
  with_code.code_data = "x\\y";
  // The highest count that is accepted, so the upper limit itself is covered.
  with_code.copies = kMaxDesignCopies;
  DesignDocument text_only;
  text_only.lines = {"one"};
  DesignDocument code_only;
  code_only.copies = 1;
  code_only.has_code = true;
  code_only.symbology = Symbology::kCode39;
  code_only.code_data = "ABC-1";
  // The default document is written as little more than its first line, and that must still parse
  // as a valid version 1 document.
  for (const DesignDocument& document : {with_code, text_only, code_only, DesignDocument{}}) {
    DesignDocument read;
    // ASSERT stops the test here, since after a refusal `read` is only a default document and the
    // comparison would add noise.
    ASSERT_EQ(ParseDesign(FormatDesign(document), &read), DesignParse::kOk) << FormatDesign(document);
    EXPECT_EQ(read, document) << FormatDesign(document);
  }
}

// A batch's templates and table read back whole, a table with quotes,
// tabs and line breaks too; the same design without a table stays version 1.
TEST(DesignDocument, ReadsBackABatch) {
  DesignDocument batch;
  batch.lines = {"{name}", "room {room}"};
  batch.has_code = true;
  batch.code_data = "https://inv.example/{id}";
  batch.copies = 2;
  // Holds CR LF, a line feed inside quotes and a backslash before a capital N, so all three
  // escapes are needed to keep the rows in one entry.
  batch.table = "id,name,room\r\n1,\"Smith, J.\",\"A\n1\"\r\n2,O\\Neil,B2\n";
  DesignDocument tsv = batch;
  tsv.table = "id\tname\n1\tA\n";
  // Differs from the default format, so this case fails if the "table" entry is not written or not
  // read.
  tsv.table_format = labelimaging::TableFormat::kTsv;
  for (const DesignDocument& document : {batch, tsv}) {
    const std::string text = FormatDesign(document);
    EXPECT_TRUE(text.starts_with("labelprint-design 2\n")) << text;
    DesignDocument read;
    ASSERT_EQ(ParseDesign(text, &read), DesignParse::kOk) << text;
    EXPECT_EQ(read, document) << text;
  }
  // Only the table decides the version; the {fields} left in the lines do not.
  batch.table.clear();
  EXPECT_TRUE(FormatDesign(batch).starts_with("labelprint-design 1\n"));
  // A table over kMaxTableBytes is too large even where the document is not.
  DesignDocument large = tsv;
  // The table is two bytes over its limit, yet the text stays far below kMaxDesignBytes because
  // only one character needs escaping. The refusal therefore comes from the check on "rows", not
  // from the one on the whole text.
  large.table = "a\n" + std::string(kMaxTableBytes, 'x');
  DesignDocument read;
  EXPECT_EQ(ParseDesign(FormatDesign(large), &read), DesignParse::kTooLarge);
}

// Each case breaks one rule. Some differ by a single character from valid text: "line" without a
// space is malformed, while "line " is an empty line.
TEST(DesignDocument, RefusesWhatItDoesNotWrite) {
  const struct {
    const char* text;
    DesignParse result;
  } cases[] = {
      {"", DesignParse::kNotADesign},
      {"labelprint-design 1", DesignParse::kNotADesign},
      {"labelprint-design 3\nline a\n", DesignParse::kNotADesign},
      // Version 2 is a batch: its table and its format, each once, only there.
      {"labelprint-design 2\nline a\n", DesignParse::kMalformed},
      {"labelprint-design 2\nline a\ntable csv\n", DesignParse::kMalformed},
      {"labelprint-design 2\nline a\nrows a\\n1\n", DesignParse::kMalformed},
      {"labelprint-design 2\nline a\ntable xls\nrows a\\n1\n", DesignParse::kMalformed},
      {"labelprint-design 2\nline a\ntable csv\ntable csv\nrows a\\n1\n", DesignParse::kMalformed},
      {"labelprint-design 2\nline a\ntable csv\nrows a\\n1\nrows b\\n2\n", DesignParse::kMalformed},
      {"labelprint-design 1\nline a\ntable csv\nrows a\\n1\n", DesignParse::kMalformed},
      {"%PDF-1.4\n", DesignParse::kNotADesign},
      {"labelprint-design 1\nline a", DesignParse::kMalformed},
      {"labelprint-design 1\nlines a\n", DesignParse::kMalformed},
      {"labelprint-design 1\nline\n", DesignParse::kMalformed},
      {"labelprint-design 1\nline a\\\n", DesignParse::kMalformed},
      {"labelprint-design 1\nline a\\t\n", DesignParse::kMalformed},
      {"labelprint-design 1\ncode pdf417\ndata x\n", DesignParse::kMalformed},
      {"labelprint-design 1\ncode qr\n", DesignParse::kMalformed},
      {"labelprint-design 1\ndata x\n", DesignParse::kMalformed},
      {"labelprint-design 1\ncode qr\ndata \n", DesignParse::kMalformed},
      {"labelprint-design 1\ncode qr\ncode qr\ndata x\n", DesignParse::kMalformed},
      {"labelprint-design 1\ncode qr\ndata x\ndata y\n", DesignParse::kMalformed},
      {"labelprint-design 1\ncopies 0\n", DesignParse::kMalformed},
      {"labelprint-design 1\ncopies 1000\n", DesignParse::kMalformed},
      {"labelprint-design 1\ncopies 02\n", DesignParse::kMalformed},
      {"labelprint-design 1\ncopies -1\n", DesignParse::kMalformed},
      {"labelprint-design 1\ncopies 2\ncopies 2\n", DesignParse::kMalformed},
  };
  for (const auto& c : cases) {
    DesignDocument document;
    // Filled beforehand to prove that a refusal also clears what the caller's document held.
    document.lines = {"left over"};
    EXPECT_EQ(ParseDesign(c.text, &document), c.result) << c.text;
    // Holds for every case, including those where valid entries were read before the bad one.
    EXPECT_EQ(document, DesignDocument{}) << c.text;
  }
  std::string many = "labelprint-design 1\n";
  // Runs to and including the limit, so it writes 65 lines where 64 are allowed.
  for (size_t i = 0; i <= kMaxDesignLines; ++i) many += "line x\n";
  DesignDocument document;
  EXPECT_EQ(ParseDesign(many, &document), DesignParse::kTooLarge);
  // The value alone fills the size limit, and the first line and key push the text over it.
  // ParseInto refuses it before reading an entry.
  std::string long_line = "labelprint-design 1\nline " + std::string(kMaxDesignBytes, 'x') + "\n";
  EXPECT_EQ(ParseDesign(long_line, &document), DesignParse::kTooLarge);
}

// The fourth case splits into six lines, "one", "", "two", " ", "" and "", of which the last three
// are dropped as blank. The blank line between the words stays, and so do those before "third".
TEST(DesignDocument, TextAreaLines) {
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\n\ntwo\n \n\n", {"one", "", "two"}},
      {"one\rtwo", {"one", "two"}},
      {"\n\nthird", {"", "", "third"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text;
}

// The symbology is not the default one, so a design that ignored the document's choice would fail.
TEST(DesignDocument, DesignHasTheLinesAndTheCode) {
  DesignDocument document;
  document.lines = {"A", "B"};
  document.has_code = true;
  document.symbology = Symbology::kCode128;
  document.code_data = "123";
  const labelimaging::LabelDesign design = LabelDesignOf(document);
  EXPECT_EQ(design.lines, document.lines);
  // Must stop the test on a mismatch, as the next checks index the first code.
  ASSERT_EQ(design.codes.size(), 1u);
  EXPECT_EQ(design.codes[0].symbology, Symbology::kCode128);
  EXPECT_EQ(design.codes[0].data, "123");
  // Without has_code no code is added, even though the document's symbology field has a value.
  EXPECT_TRUE(LabelDesignOf(DesignDocument{}).codes.empty());
}

}  // namespace
}  // namespace printerapp
