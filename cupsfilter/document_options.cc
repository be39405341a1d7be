// Reading the options that place a document's pages and choose them.
#include "cupsfilter/document_options.h"

#include <strings.h>

#include <cstdlib>
#include <string_view>

namespace cupsfilter {
namespace {

using labelimaging::ParsePageRanges;
using labelimaging::ParseScaling;
using labelimaging::Scaling;

// Turns a job's CUPS options into page placement and page selection, with a warning line for each
// value it cannot use. ReadDocumentOptions passes the parsed options through four readers. Scaling
// and orientation go into the placement and the page choice into the selection, while the layout
// reader only adds lines. Option values are compared without regard to case, apart from a few
// exact tests.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// CUPS writes a bare option as "true" and "noname" as "false"; IPP clients
// and lp -o also use yes/on.
bool IsTrue(std::string_view value) {
  return EqualNoCase(value, "true") || EqualNoCase(value, "yes") || EqualNoCase(value, "on");
}

// The text carries its own "WARNING: " level, so the caller prints it as it stands. An empty why
// also drops the colon, as in "WARNING: Ignoring page-set=middle".
void Ignore(std::vector<std::string>* lines, std::string_view name, const std::string& value, std::string_view why) {
  lines->push_back("WARNING: Ignoring " + std::string(name) + "=" + value +
                   (why.empty() ? std::string() : ": " + std::string(why)));
}

// print-scaling, or else fit-to-page (and its older name fitplot).
void ReadScaling(const std::vector<CupsOption>& options, labelimaging::PlacementOptions* placement,
                 std::vector<std::string>* lines) {
  // Once print-scaling is present the function returns, even after a value it had to ignore, so
  // fit-to-page is then not consulted.
  if (const std::string* value = FindOption(options, "print-scaling")) {
    if (!ParseScaling(*value, &placement->scaling)) Ignore(lines, "print-scaling", *value, "");
    return;
  }
  for (const char* name : {"fit-to-page", "fitplot"}) {
    // Either name is enough: a false fit-to-page does not undo a true fitplot.
    if (const std::string* value = FindOption(options, name); value != nullptr && IsTrue(*value)) {
      placement->scaling = Scaling::kFit;
    }
  }
}

void ReadOrientation(const std::vector<CupsOption>& options, labelimaging::PlacementOptions* placement,
                     std::vector<std::string>* lines) {
  if (const std::string* value = FindOption(options, "orientation-requested")) {
    // Text without a leading number gives 0, which falls outside 3 to 6 and is warned about like 7
    // is.
    const int o = std::atoi(value->c_str());
    if (o >= 3 && o <= 6) {
      placement->orientation = o;
    } else {
      Ignore(lines, "orientation-requested", *value, "");
    }
  } else if (const std::string* land = FindOption(options, "landscape"); land != nullptr && *land != "false") {
    // The same value as orientation-requested=4. This branch is reached only when
    // orientation-requested is absent.
    placement->orientation = 4;
  }
}

void ReadPages(const std::vector<CupsOption>& options, PageSelection* pages, std::vector<std::string>* lines) {
  if (const std::string* value = FindOption(options, "page-ranges")) {
    // Parsed only to check the value; the selection keeps the original text.
    std::vector<std::pair<int, int>> ranges;
    if (ParsePageRanges(*value, &ranges)) {
      pages->page_list = *value;
    } else {
      Ignore(lines, "page-ranges", *value, "");
    }
  }
  if (const std::string* value = FindOption(options, "page-set")) {
    if (EqualNoCase(*value, "odd")) {
      pages->page_set = PageSet::kOdd;
    } else if (EqualNoCase(*value, "even")) {
      pages->page_set = PageSet::kEven;
    } else if (!EqualNoCase(*value, "all")) {
      Ignore(lines, "page-set", *value, "");
    }
  }
  // IPP's output-order, and the PPD keyword lp's outputorder stands for.
  for (const char* name : {"output-order", "OutputOrder"}) {
    // Both names are read in turn, so OutputOrder has the last word: output-order=reverse with
    // OutputOrder=normal ends up not reversed.
    if (const std::string* value = FindOption(options, name)) {
      if (EqualNoCase(*value, "reverse") || EqualNoCase(*value, "reverse-order")) {
        pages->reverse = true;
      } else if (EqualNoCase(*value, "normal") || EqualNoCase(*value, "normal-order")) {
        pages->reverse = false;
      } else {
        Ignore(lines, name, *value, "");
      }
    }
  }
}

// number-up and page-border lay several pages out on one sheet of paper; a
// label is one page on the tape.
void ReadLayout(const std::vector<CupsOption>& options, std::vector<std::string>* lines) {
  // One page per sheet is what happens anyway, so "1" passes silently.
  if (const std::string* value = FindOption(options, "number-up"); value != nullptr && *value != "1") {
    Ignore(lines, "number-up", *value, "a label printer prints one page on each label");
  }
  if (const std::string* value = FindOption(options, "page-border");
      value != nullptr && !EqualNoCase(*value, "none")) {
    Ignore(lines, "page-border", *value, "a label printer draws no border around its pages");
  }
}

}  // namespace

// Fields without a usable option are left untouched, so the defaults must already be in *document.
// Lines are appended in the order of these calls, not in the order the options were given.
void ReadDocumentOptions(const std::vector<CupsOption>& options, DocumentOptions* document,
                         std::vector<std::string>* lines) {
  ReadScaling(options, &document->placement, lines);
  ReadOrientation(options, &document->placement, lines);
  ReadPages(options, &document->pages, lines);
  ReadLayout(options, lines);
}

}  // namespace cupsfilter
