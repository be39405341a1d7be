// Filling the pages' templates, and the "Print a label" page's own file
// filled with every field the page sets.
#include "printerapp/page_template.h"

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace printerapp {
namespace {

// Runs the template filler over small pages set beside the HTML they must give, then over pages
// that must be refused, and last over the label form read from the source tree. The small cases
// share one set of values, chosen so that each form meets both a filled and an empty or differing
// field. The form is filled with blank values, since that test is about names and not about the
// resulting text.
TEST(PageTemplate, FillsEachKindOfPlaceholder) {
  PageValues values;
  values.fields = {{"text", "<a&b \"c\">"}, {"align", "center"}, {"invert", "on"}, {"none", ""}, {"font", "B"}};
  values.lists["font"] = {"A", "B"};
  const struct {
    const char* page;
    const char* html;
  } cases[] = {
      {"[{{text}}]", "[&lt;a&amp;b &quot;c&quot;&gt;]"},
      {"<option{{align=left}}><option{{align=center}}>", "<option><option selected>"},
      {"<input{{invert?}}><input{{none?}}>", "<input checked><input>"},
      {"<p{{hidden:none}}><p{{hidden:text}}>", "<p hidden><p>"},
      {"{{options:font}}", "<option value=\"A\">A</option><option value=\"B\" selected>B</option>"},
      {"no placeholder", "no placeholder"},
  };
  for (const auto& c : cases) {
    std::string html, unknown;
    ASSERT_TRUE(FillPage(c.page, values, &html, &unknown)) << c.page << ": " << unknown;
    EXPECT_EQ(html, c.html) << c.page;
  }
  // The second page names a real field but no list of that name, and the last one never closes its
  // braces; each must also report what it stopped at.
  for (const char* page : {"{{missing}}", "{{options:text}}", "{{hidden:missing}}", "{{text"}) {
    std::string html, unknown;
    EXPECT_FALSE(FillPage(page, values, &html, &unknown)) << page;
    EXPECT_FALSE(unknown.empty()) << page;
  }
}

// The page's file names only what the page fills in (label_form_page.cc).
TEST(PageTemplate, TheLabelPageNamesOnlyItsFields) {
  PageValues values;
  for (const char* name : {"text", "font", "size", "align", "length", "frame", "invert", "code", "data", "codetext",
                           "cut", "copies", "preview_url", "reason", "error", "notice", "tape", "action",
                           "preview_base", "script", "session", "max_field", "max_copies", "link", "link_reason",
                           "table", "count"}) {
    // An empty value is enough, as a lookup fails only on a name that is absent.
    values.fields[name] = "";
  }
  // The list needs its own entry besides the field "font", or {{options:font}} would be refused.
  values.lists["font"] = {};
  std::string html, unknown;
  EXPECT_TRUE(FillPage(testutil::ReadFile(LABEL_SOURCE_DIR "/printerapp/label_form.html"), values, &html, &unknown))
      << unknown;
  EXPECT_EQ(html.find("{{"), std::string::npos);
}

}  // namespace
}  // namespace printerapp
