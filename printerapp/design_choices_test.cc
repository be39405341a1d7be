// The layout choices in a design document: written only where they differ
// from the defaults, read back the same, refused out of form.
#include "printerapp/design_choices.h"

#include <gtest/gtest.h>

#include "printerapp/design_document.h"

namespace printerapp {
namespace {

// Sets each choice to something other than its default, so that all eight keys are written. The
// expected text also pins their order, which is that of kKeys and not of the assignments here.
TEST(DesignChoices, ReadBackWhatIsWritten) {
  DesignDocument document;
  document.lines = {"Shelf 9"};
  document.choices.font = "DejaVu Serif Bold";
  document.choices.size_pt = 14.5;
  document.choices.align = labelimaging::TextAlign::kRight;
  document.choices.length_mm = 80;
  document.choices.cut = DesignCut::kEnd;
  document.choices.frame = {labelimaging::FrameShape::kRounded, 2};
  document.choices.invert = true;
  document.choices.code_text = labelimaging::CodeText::kOff;
  const std::string text = FormatDesign(document);
  EXPECT_EQ(text,
            "labelprint-design 1\nfont DejaVu Serif Bold\nsize 14.5\nalign right\nlength 80\ncut end\n"
            "frame rounded:2\ninvert on\ncodetext off\nline Shelf 9\n");
  DesignDocument read;
  ASSERT_EQ(ParseDesign(text, &read), DesignParse::kOk);
  // Compares whole documents, so a choice lost or changed on the way fails here.
  EXPECT_EQ(read, document);
  // The defaults write nothing.
  EXPECT_EQ(FormatChoices(DesignChoices{}), "");
}

TEST(DesignChoices, RefusesValuesOutOfForm) {
  // "size 0" is refused because the document's word for 0 is "auto", and "size nan" because strtod
  // reads it but it isn't finite. Both lines of the last entry are good alone; the repeated key is
  // what refuses them.
  const char* cases[] = {
      "size 0\n",          "size 1001\n",     "size 12pt\n", "size nan\n",       "length 0.5\n",
      "length 99999\n",    "align middle\n",  "cut often\n", "frame oval\n",     "frame square:3\n",
      "frame none:2\n",    "invert yes\n",    "codetext maybe\n", "align left\nalign right\n",
  };
  for (const char* entry : cases) {
    DesignDocument read;
    // The first and last lines have the form the test above reads, which leaves the entry between
    // them as the cause of the refusal.
    EXPECT_EQ(ParseDesign(std::string("labelprint-design 1\n") + entry + "line x\n", &read), DesignParse::kMalformed)
        << entry;
  }
}

TEST(DesignChoices, ApplyToTheDrawnDesignAndTheJobsCutting) {
  DesignChoices choices;
  choices.font = "DejaVu Serif";
  choices.size_pt = 10;
  choices.frame = {labelimaging::FrameShape::kSquare, 1};
  choices.invert = true;
  labelimaging::LabelDesign design;
  ApplyChoices(choices, &design);
  EXPECT_EQ(design.font, "DejaVu Serif");
  EXPECT_EQ(design.size_pt, 10);
  EXPECT_EQ(design.frame.shape, labelimaging::FrameShape::kSquare);
  EXPECT_TRUE(design.invert);
  // Starts as a value that neither later check expects, so each one shows that DesignCutting
  // stored its own.
  labelimaging::Cutting cutting = labelimaging::Cutting::kAutoCut;
  EXPECT_FALSE(DesignCutting(DesignCut::kPrinter, &cutting));
  ASSERT_TRUE(DesignCutting(DesignCut::kNone, &cutting));
  EXPECT_EQ(cutting, labelimaging::Cutting::kNoCut);
  ASSERT_TRUE(DesignCutting(DesignCut::kEnd, &cutting));
  EXPECT_EQ(cutting, labelimaging::Cutting::kChain);
}

}  // namespace
}  // namespace printerapp
