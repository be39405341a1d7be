// The options that place and choose a document's pages, and the layout
// options a label printer ignores with a line each.
#include "cupsfilter/document_options.h"

#include <gtest/gtest.h>

namespace cupsfilter {
namespace {

using labelimaging::Scaling;

// Checks the option reader from option text to result. Each table row goes through
// ParseCupsOptions and ReadDocumentOptions, and the document and warning lines that come back are
// compared with the row. Two tests cover usable options, which must give no lines, and the third
// covers ignored ones, which must leave the defaults.
struct Read {
  DocumentOptions document;
  std::vector<std::string> lines;
};

// Every call starts from a new Read, so no setting or line carries over from one row to the next.
Read ReadText(const std::string& text) {
  Read r;
  ReadDocumentOptions(ParseCupsOptions(text), &r.document, &r.lines);
  return r;
}

// Covers page-ranges and page-set alone and together, values in either case, and the different
// spellings of the output order. Rows that ask for the default, such as page-set=all, must be
// accepted silently.
TEST(DocumentOptions, PagesAndTheirOrder) {
  struct Case {
    const char* options;
    const char* page_list;
    PageSet set;
    bool reverse;
  } cases[] = {
      {"", "", PageSet::kAll, false},
      {"page-ranges=2-3", "2-3", PageSet::kAll, false},
      {"page-set=odd", "", PageSet::kOdd, false},
      {"page-set=EVEN page-ranges=1,4", "1,4", PageSet::kEven, false},
      {"page-set=all", "", PageSet::kAll, false},
      {"outputorder=reverse", "", PageSet::kAll, true},
      {"OutputOrder=Reverse", "", PageSet::kAll, true},
      {"output-order=reverse-order", "", PageSet::kAll, true},
      {"output-order=normal", "", PageSet::kAll, false},
  };
  for (const Case& c : cases) {
    const Read r = ReadText(c.options);
    EXPECT_EQ(r.document.pages.page_list, c.page_list) << c.options;
    EXPECT_EQ(r.document.pages.page_set, c.set) << c.options;
    EXPECT_EQ(r.document.pages.reverse, c.reverse) << c.options;
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(r.lines.empty()) << c.options << ": " << r.lines.front();
  }
}

// Orientation 0 means that none was requested. The rows with a "no" prefix show that a
// switched-off option leaves the default.
TEST(DocumentOptions, ScalingAndOrientation) {
  struct Case {
    const char* options;
    Scaling scaling;
    int orientation;
  } cases[] = {
      {"", Scaling::kAuto, 0},
      {"print-scaling=fill", Scaling::kFill, 0},
      {"fit-to-page", Scaling::kFit, 0},
      {"fitplot=true", Scaling::kFit, 0},
      {"nofit-to-page", Scaling::kAuto, 0},
      // print-scaling, IPP's newer option, wins over fit-to-page.
      {"fit-to-page print-scaling=none", Scaling::kNone, 0},
      {"orientation-requested=5", Scaling::kAuto, 5},
      {"landscape", Scaling::kAuto, 4},
      {"nolandscape", Scaling::kAuto, 0},
  };
  for (const Case& c : cases) {
    const Read r = ReadText(c.options);
    EXPECT_EQ(r.document.placement.scaling, c.scaling) << c.options;
    EXPECT_EQ(r.document.placement.orientation, c.orientation) << c.options;
    EXPECT_TRUE(r.lines.empty()) << c.options << ": " << r.lines.front();
  }
}

// Each ignored option gives exactly its one line, and the job keeps its
// defaults.
TEST(DocumentOptions, IgnoredOptionsSayWhy) {
  struct Case {
    const char* options;
    // The expected lines, in order; an empty list means that the options are accepted without a
    // word.
    std::vector<std::string> lines;
  } cases[] = {
      {"number-up=1 page-border=none", {}},
      {"number-up=2", {"WARNING: Ignoring number-up=2: a label printer prints one page on each label"}},
      {"page-border=double-thick",
       {"WARNING: Ignoring page-border=double-thick: a label printer draws no border around its pages"}},
      {"number-up=4 page-border=single",
       {"WARNING: Ignoring number-up=4: a label printer prints one page on each label",
        "WARNING: Ignoring page-border=single: a label printer draws no border around its pages"}},
      {"print-scaling=stretch", {"WARNING: Ignoring print-scaling=stretch"}},
      {"orientation-requested=7", {"WARNING: Ignoring orientation-requested=7"}},
      {"page-ranges=3-1", {"WARNING: Ignoring page-ranges=3-1"}},
      {"page-set=middle", {"WARNING: Ignoring page-set=middle"}},
      {"output-order=sideways", {"WARNING: Ignoring output-order=sideways"}},
  };
  for (const Case& c : cases) {
    const Read r = ReadText(c.options);
    // Compares the whole vector, so a missing, extra or reordered line fails. With number-up=4
    // page-border=single, the number-up line must come first.
    EXPECT_EQ(r.lines, c.lines) << c.options;
    // From here on the defaults are expected for every row, so a row that also sets a usable
    // option, such as page-set=odd, does not belong in this table.
    EXPECT_EQ(r.document.pages.page_list, "") << c.options;
    EXPECT_EQ(r.document.pages.page_set, PageSet::kAll) << c.options;
    EXPECT_FALSE(r.document.pages.reverse) << c.options;
    EXPECT_EQ(r.document.placement.scaling, Scaling::kAuto) << c.options;
    EXPECT_EQ(r.document.placement.orientation, 0) << c.options;
  }
}

}  // namespace
}  // namespace cupsfilter
