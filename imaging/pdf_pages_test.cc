/*
 * Checks the in-process PDF drawing against Ghostscript's rendering of the same files, and against
 * known tones, sizes and page orders. The fixture's helpers put PDFs made by Ghostscript, by cairo
 * or by hand into a temporary directory and return their paths. Two page helpers then turn such a
 * path into a grey image at 180 dpi, one through each renderer, so that the images can be compared
 * pixel by pixel. The tests need Ghostscript and Python with cairo at the fixed paths used below.
 */
#include "imaging/pdf_pages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/ghostscript_pdf.h"
#include "tests/minimal_pdf.h"
#include "tests/testutil.h"

namespace labelimaging {
namespace {

// The document's first page as Ghostscript renders it for the printers
// (raw PGM at 180 dpi, the page's own size).
GrayImage GhostscriptPage(const std::string& pdf) {
  testutil::RunResult r = testutil::RunProgram(
      "/usr/bin/gs", {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOINTERPOLATE", "-sDEVICE=pgmraw", "-r180",
                      "-dFirstPage=1", "-dLastPage=1", "-sOutputFile=%stdout", pdf});
  EXPECT_EQ(r.status, 0) << r.err;
  GrayImage page;
  // Parsing starts behind the three bytes "P5\n". Each comment line is jumped by going to the byte
  // after its newline; a comment with no newline makes find give npos, which wraps to 0, and the
  // 'P' there ends the loop.
  size_t pos = 3;
  while (pos < r.out.size() && r.out[pos] == '#') pos = r.out.find('\n', pos) + 1;
  int length = 0;
  // The magic is compared first: only when it matches are there three bytes for `pos` to skip. %n
  // does not count in sscanf's result, so 2 means that both sizes were read.
  if (r.out.compare(0, 3, "P5\n") != 0 ||
      std::sscanf(r.out.c_str() + pos, "%d %d 255%n", &page.width, &page.height, &length) != 2) {
    ADD_FAILURE() << "no PGM page from Ghostscript";
    return page;
  }
  // One whitespace byte separates the maxval from the pixels. With "144 36\n255" as the text,
  // `length` is 10 and the pixels begin at byte 3 + 10 + 1 = 14.
  pos += static_cast<size_t>(length) + 1;
  page.pixels.assign(r.out.begin() + static_cast<long>(pos), r.out.end());
  return page;
}

GrayImage PopplerPage(const std::string& pdf, int index = 0) {
  std::unique_ptr<PdfDocument> document;
  EXPECT_EQ(PdfDocument::OpenFile(pdf, &document), PdfOpen::kOk) << pdf;
  GrayImage page;
  // The EXPECT above does not leave the function, so a failed open arrives here with a null
  // document; the caller then gets an empty image.
  if (document) {
    EXPECT_EQ(document->Render(index, 180, &page), PdfPage::kOk);
  }
  return page;
}

// Counts the pixels that are nearer black than white, with the same threshold of 128 that the
// comparison below uses.
int Dark(const GrayImage& page) {
  int n = 0;
  for (uint8_t v : page.pixels) n += v < 128;
  return n;
}

class PdfPagesTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    testutil::WriteFile(dir_ / name, bytes);
    return dir_ / name;
  }
  std::string FromPostScript(const std::string& name, const std::string& postscript,
                             const std::vector<std::string>& options = {}) {
    EXPECT_TRUE(testutil::PdfOfPostScript(postscript, dir_ / (name + ".ps"), dir_ / (name + ".pdf"), options));
    return dir_ / (name + ".pdf");
  }
  std::string FromCairo(const std::string& name) {
    const std::string pdf = dir_ / (name + ".pdf");
    // The script draws in millimetres, scaled by 72 / 25.4 points each. The 50 x 12 mm page
    // becomes 354 x 85 pixels at 180 dpi, and the rule 0.13 mm high is only 0.92 pixel, thin
    // enough to vanish under centre sampling.
    testutil::WriteFile(dir_ / ("draw_" + name + ".py"),
                        "import cairo\npt = 72 / 25.4\n"
                        "s = cairo.PDFSurface('" + pdf + "', 50 * pt, 12 * pt)\nc = cairo.Context(s)\n"
                        "c.scale(pt, pt)\nc.rectangle(5, 2, 2, 8)\nc.rectangle(10, 2, 30, 1)\n"
                        "c.rectangle(10, 4.07, 30, 0.13)\nc.fill()\nc.select_font_face('DejaVu Sans')\n"
                        "c.set_font_size(4)\nc.move_to(10, 9)\nc.show_text('PORT 17')\ns.finish()\n");
    testutil::RunResult r = testutil::RunProgram("/usr/bin/python3", {"python3", dir_ / ("draw_" + name + ".py")});
    EXPECT_EQ(r.status, 0) << r.err;
    return pdf;
  }
  testutil::TempDir dir_;
};

// Bars of fractional heights, thin rules and text: the pixels Poppler gives
// are Ghostscript's but for a few at the edges, and thin shapes are inked
// as Ghostscript inks them (a centre-sampled rendering loses a pixel per
// bar and the rules below a pixel).
TEST_F(PdfPagesTest, PagesAgreeWithGhostscript) {
  std::string bars = "<< /PageSize [34.02 141.73] >> setpagedevice\n34.02 100 div 141.73 400 div scale\n"
                     "/Helvetica-Bold findfont 40 scalefont setfont 10 330 moveto (A1) show\n";
  // Bar heights run from 2 to 6 units of 141.73 / 400 points, which is 1.77 to 5.31 pixels at 180
  // dpi, so the edges fall at varying fractions of a pixel.
  for (int i = 0; i < 18; ++i) {
    bars += "10 " + std::to_string(40 + i * 14) + " 80 " + std::to_string(2 + (i * 7) % 5) + " rectfill\n";
  }
  // The page is 250.75 x 126.75 pixels before turning, so both rounding and the swap of sides are
  // tested: it must come out 127 x 251. The 0.3 point rule is 0.75 pixel high.
  testutil::MinimalPdfPage turned{100.3, 50.7, 90, "0 g 5 5 30 1.1 re f 5 20.33 30 0.3 re f 50 4 0.4 40 re f"};
  struct Case {
    const char* what;
    std::string pdf;
  } cases[] = {
      {"PostScript bars and text", FromPostScript("bars", bars + "showpage\n")},
      {"cairo bars, a thin rule and text", FromCairo("cairo")},
      {"hand-written, turned by /Rotate 90", Write("turned.pdf", testutil::MinimalPdf(turned))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GrayImage want = GhostscriptPage(c.pdf);
    const GrayImage got = PopplerPage(c.pdf);
    // Equal sizes are asserted before the loop below, which reads both images with one index.
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    int differ = 0;
    // Both images are cut at 128 first, so a difference in grey shade counts only when it turns
    // ink into paper or the reverse.
    for (size_t i = 0; i < got.pixels.size(); ++i) differ += (got.pixels[i] < 128) != (want.pixels[i] < 128);
    const double share = 100.0 * differ / static_cast<double>(got.pixels.size());
    std::printf("%-36s %4d x %-4d  %5d dark  %4d differ (%.2f %%)\n", c.what, got.width, got.height, Dark(want),
                differ, share);
    // Two blank pages would agree perfectly; this floor makes sure that there was something to
    // compare.
    EXPECT_GT(Dark(want), 300);
    // On the 354 x 85 cairo page, 2 % allows 601 differing pixels.
    EXPECT_LE(share, 2.0);
  }
}

TEST_F(PdfPagesTest, ImagesKeepTheirTones) {
  // A 4 x 1 image of four greys over the whole page: each quarter keeps
  // its tone instead of turning black or white.
  testutil::MinimalPdfPage page{57.6, 14.4, 0, "q 57.6 0 0 14.4 0 0 cm BI /W 4 /H 1 /BPC 8 /CS /G ID \x20\x60\xa0\xe0 EI Q"};
  const GrayImage got = PopplerPage(Write("grey.pdf", testutil::MinimalPdf(page)));
  ASSERT_EQ(got.width, 144);
  ASSERT_EQ(got.height, 36);
  const int tones[] = {0x20, 0x60, 0xa0, 0xe0};
  for (int quarter = 0; quarter < 4; ++quarter) {
    // Samples the middle row at the centre of each quarter, 36 pixels wide, away from the borders
    // where neighbouring greys could mix. Quarter 1 is read at 18 * 144 + 36 + 18 = 2646.
    const uint8_t v = got.pixels[static_cast<size_t>(18 * got.width + quarter * 36 + 18)];
    EXPECT_NEAR(v, tones[quarter], 2) << "quarter " << quarter;
  }
}

TEST_F(PdfPagesTest, CalibratedWhiteIsPaper) {
  // cups-filters makes a client's raster into a PDF in calibrated grey;
  // its white must print as blank tape, its black as black.
  testutil::MinimalPdfPage page{57.6, 14.4, 0,
                                "/CG cs 1 sc 0 0 57.6 14.4 re f /CG cs 0 sc 20 4 10 4 re f",
                                "<< /ColorSpace << /CG [/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>] >> >>"};
  const GrayImage got = PopplerPage(Write("calgray.pdf", testutil::MinimalPdf(page)));
  ASSERT_EQ(got.width, 144);
  EXPECT_EQ(got.pixels[0], 255);
  // The black rectangle covers x 20 to 30 and y 4 to 8 points from the bottom, so columns 50 to 75
  // and rows 16 to 26 from the top. Column 60 of row 20 lies well inside it.
  EXPECT_EQ(got.pixels[static_cast<size_t>(got.width) * 20 + 60], 0);
}

TEST_F(PdfPagesTest, RefusesWhatItCannotDraw) {
  std::unique_ptr<PdfDocument> document;
  // The header is intact and the file breaks off inside its first object, so recognizing "%PDF-"
  // is not enough to open it.
  EXPECT_EQ(PdfDocument::OpenFile(Write("damaged.pdf", "%PDF-1.4\n1 0 obj\n<< /Type /Cat"), &document),
            PdfOpen::kUnreadable);
  EXPECT_EQ(PdfDocument::OpenFile(dir_ / "missing.pdf", &document), PdfOpen::kUnreadable);
  // The user password is what makes opening need a password; a PDF with only an owner password
  // opens without one.
  const std::string locked =
      FromPostScript("locked", "/Helvetica findfont 20 scalefont setfont 10 10 moveto (x) show showpage\n",
                     {"-sOwnerPassword=owner", "-sUserPassword=user"});
  EXPECT_EQ(PdfDocument::OpenFile(locked, &document), PdfOpen::kLocked);

  // 200 inches a side: refused before a pixel is drawn (it would be 1.3 G
  // pixels), with the size for the message.
  testutil::MinimalPdfPage huge{14400, 14400, 0, "0 g 0 0 100 100 re f"};
  const std::string pdf = testutil::MinimalPdf(huge);
  ASSERT_EQ(PdfDocument::OpenData(pdf.data(), pdf.size(), &document), PdfOpen::kOk);
  GrayImage page;
  EXPECT_EQ(document->Render(0, 180, &page), PdfPage::kTooLarge);
  EXPECT_TRUE(page.pixels.empty());
  double width_mm = 0, height_mm = 0;
  ASSERT_TRUE(document->PageSizeMm(0, &width_mm, &height_mm));
  // 14400 points / 72 * 25.4 = 5080 mm. The size stays readable although drawing was refused.
  EXPECT_NEAR(width_mm, 5080, 0.01);
  EXPECT_FALSE(document->PageSizeMm(1, &width_mm, &height_mm));
}

TEST_F(PdfPagesTest, DrawsTheWantedPagesOneAtATime) {
  const std::string pdf = testutil::MinimalPdf({72, 36, 0, "0 g 0 0 10 10 re f"}, 5);
  std::unique_ptr<PdfDocument> document;
  ASSERT_EQ(PdfDocument::OpenData(pdf.data(), pdf.size(), &document), PdfOpen::kOk);
  ASSERT_EQ(document->page_count(), 5);
  std::vector<int> asked;
  int drawn = 0;
  // Index 0 is drawn, 1 is asked about and skipped, and 2 is drawn and stops the run, so 3 and 4
  // are never asked about. `page` counts from 1 and gives 3; `result` stays kOk, so a caller has
  // to look at `stopped` too.
  PdfDrawEnd end = DrawPdfPages(
      *document, 180,
      [&](int index) {
        asked.push_back(index);
        return index % 2 == 0;
      },
      [&](const GrayImage& page) {
        EXPECT_EQ(page.width, 180);
        EXPECT_EQ(page.height, 90);
        return ++drawn < 2;  // the second page drawn asks to stop
      });
  EXPECT_TRUE(end.stopped);
  EXPECT_EQ(end.result, PdfPage::kOk);
  EXPECT_EQ(end.page, 3);
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));

  // The first page too large ends the drawing with its size; none before
  // it is lost.
  const std::string huge = testutil::MinimalPdf({14400, 36, 0, ""}, 2);
  ASSERT_EQ(PdfDocument::OpenData(huge.data(), huge.size(), &document), PdfOpen::kOk);
  drawn = 0;
  // An empty `wanted` takes every page. One side over the limit is enough for a refusal, and the
  // sink is not called for the refused page.
  end = DrawPdfPages(*document, 180, {}, [&](const GrayImage&) { return ++drawn > 0; });
  EXPECT_FALSE(end.stopped);
  EXPECT_EQ(end.result, PdfPage::kTooLarge);
  EXPECT_EQ(end.page, 1);
  EXPECT_NEAR(end.width_mm, 5080, 0.01);
  EXPECT_EQ(drawn, 0);
}

TEST(PdfHeaderTest, LooksLikePdf) {
  EXPECT_TRUE(LooksLikePdf("%PDF-1.7\n", 9));
  // The mark starts at byte 18, and the 24 bytes given end just after "%PDF-1", so the full
  // version number is not needed.
  EXPECT_TRUE(LooksLikePdf("\r\n junk before it %PDF-1.4", 24));
  EXPECT_FALSE(LooksLikePdf("%!PS-Adobe-3.0\n", 15));
  EXPECT_FALSE(LooksLikePdf("P6\n1 1\n255\n", 11));
}

}  // namespace
}  // namespace labelimaging
