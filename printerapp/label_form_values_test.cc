// The "Print a label" form's fields: defaults, the design they make, the
// refusals in the page's words and the link's query.
#include "printerapp/label_form_values.h"

#include <gtest/gtest.h>

namespace printerapp {
namespace {

// Stands in for a submitted form: a name missing from the map reads as null, and an empty map as a
// form with no fields at all. The pointers handed out point into the map and are needed only
// during the call.
FormValues Values(const std::map<std::string, std::string>& got) {
  return FormValuesOf(
      [&](const char* name) {
        const auto found = got.find(name);
        return found == got.end() ? nullptr : found->second.c_str();
      },
      !got.empty());
}

TEST(LabelFormValues, AnEmptyFormShowsTheDefaults) {
  const FormValues values = Values({});
  EXPECT_EQ(values.at("font"), "DejaVu Sans");
  EXPECT_EQ(values.at("size"), "auto");
  EXPECT_EQ(values.at("cut"), "printer");
  EXPECT_EQ(values.at("copies"), "1");
  EXPECT_EQ(values.at("invert"), "");
}

TEST(LabelFormValues, TheFieldsMakeTheDesign) {
  // The text uses the CR LF line break that browsers send, and must come out as two lines with no
  // stray CR. Each choice differs from its default, so a field that was not read would show.
  const FormValues values = Values({{"text", "Shelf 9\r\nAisle 4"}, {"code", "code128"}, {"data", "SH-9"},
                                    {"font", "DejaVu Serif"}, {"size", "12"}, {"align", "center"},
                                    {"length", "60"}, {"frame", "square:2"}, {"invert", "on"},
                                    {"codetext", "off"}, {"cut", "none"}});
  DesignDocument document;
  std::string message;
  ASSERT_TRUE(DocumentOf(values, &document, &message)) << message;
  EXPECT_EQ(document.lines, (std::vector<std::string>{"Shelf 9", "Aisle 4"}));
  EXPECT_EQ(document.code_data, "SH-9");
  EXPECT_EQ(document.choices.font, "DejaVu Serif");
  EXPECT_EQ(document.choices.size_pt, 12);
  EXPECT_EQ(document.choices.align, labelimaging::TextAlign::kCenter);
  EXPECT_EQ(document.choices.length_mm, 60);
  EXPECT_EQ(document.choices.frame.dots, 2);
  EXPECT_TRUE(document.choices.invert);
  EXPECT_EQ(document.choices.code_text, labelimaging::CodeText::kOff);
  EXPECT_EQ(document.choices.cut, DesignCut::kNone);
}

TEST(LabelFormValues, ChoicesOutOfFormAreRefusedInThePagesWords) {
  const struct {
    const char* field;
    const char* value;
    const char* message;
  } cases[] = {
      {"size", "huge", "Size: a number of points from 1 to 1000, or auto."},
      {"length", "-3", "Length: a number of millimetres from 1 to the longest label, or auto."},
      {"frame", "oval", "The frame is not one the page offers."},
      {"cut", "often", "The cut is not one the page offers."},
      {"code", "pdf417", "There is no code \"pdf417\"."},
  };
  // Text and data are valid in each case, so the message can only come from the field under test.
  // The cases without a code leave it at "none", which lets the check go on to the choices.
  for (const auto& c : cases) {
    DesignDocument document;
    std::string message;
    // The map keeps the first of two equal keys, so a case for "text" or "data" would need its own
    // setup.
    EXPECT_FALSE(DocumentOf(Values({{"text", "x"}, {"data", "1"}, {c.field, c.value}}), &document, &message));
    EXPECT_EQ(message, c.message);
  }
}

TEST(LabelFormValues, TheLinksQueryIsTheFormsEncoding) {
  const FormValues values = Values({{"text", "Box 1\n& co"}, {"font", "DejaVu Sans"}, {"copies", "3"}});
  // The newline becomes %0A, the ampersand %26 and each space a plus. Data is empty yet still
  // present, while the unchecked invert is missing between frame and code.
  EXPECT_EQ(DesignQuery(values),
            "text=Box+1%0A%26+co&font=DejaVu+Sans&size=auto&align=left&length=auto&frame=none&code=none&data="
            "&codetext=auto&cut=printer");
  // A checked box goes in; the copies never do.
  EXPECT_NE(DesignQuery(Values({{"invert", "on"}})).find("&invert=on&"), std::string::npos);
}

}  // namespace
}  // namespace printerapp
