// The built labelprint's layout choices run as a user runs them: the text
// under a linear code (zbarimg still scans the code, tesseract reads the
// text), --frame and --invert by the dots of the job stream, several
// --image of PNG and JPEG (made by Ghostscript), the vector --pdf read by
// Poppler's pdffonts, pdftotext, pdfinfo and pdfimages and scanned after
// Ghostscript draws it; hostile pictures by outcome, time and memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/label_imaging.h"
#include "labelprint/exit_status.h"
#include "tests/find_on_path.h"
#include "tests/hostile_documents.h"
#include "tests/label_reading.h"
#include "tests/sheet_band.h"
#include "tests/stream_decode.h"
#include "tests/testutil.h"

namespace {

using labelprint::ExitStatus;

testutil::RunResult Labelprint(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"labelprint"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testutil::RunProgram(LABELPRINT_PATH, argv);
}

testutil::RunResult Tool(const std::string& name, const std::vector<std::string>& args) {
  const std::string path = testutil::FindOnPath(name);
  EXPECT_FALSE(path.empty()) << name << " is not installed (scripts/deps.sh --tests installs it)";
  std::vector<std::string> argv = {name};
  argv.insert(argv.end(), args.begin(), args.end());
  return testutil::RunProgram(path, argv);
}

// The one sheet of the job stream labelprint wrote.
labelimaging::Sheet OnlySheet(const std::string& path) {
  const labelimaging::DecodedStream decoded = testutil::Decode(testutil::ReadFile(path));
  EXPECT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
  EXPECT_EQ(decoded.sheets.size(), 1u);
  return decoded.sheets.empty() ? labelimaging::Sheet{} : decoded.sheets[0];
}

int PrintableDark(const labelimaging::Sheet& sheet, const labelimaging::Tape& tape) {
  return testutil::DarkDots(sheet, tape.first_dot, tape.first_dot + tape.printable_dots, 0, sheet.line_count);
}

TEST(LabelprintLayoutE2e, CodeTextUnderACode128ThatStillScans) {
  struct Case {
    std::string tape;
    std::vector<std::string> choice;
    bool text;
    bool read;  // by tesseract: the smallest text, forced onto 9 mm, is not
  } cases[] = {
      {"tzS12mm", {}, true, true},
      {"tzS18mm", {"--code-text", "on"}, true, true},
      {"tzS24mm", {"--code-text=off"}, false, false},
      {"tzS9mm", {}, false, false},
      {"tzS9mm", {"--code-text", "on"}, true, false},
  };
  testutil::TempDir dir;
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-o", dir / "c.job", "--preview", dir / "c.png", "--tape", c.tape,
                                     "--barcode", "code128:CAB-0042"};
    args.insert(args.end(), c.choice.begin(), c.choice.end());
    const testutil::RunResult r = Labelprint(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testutil::ZbarRead(dir / "c.png"), "CAB-0042") << c.tape;
    const labelimaging::Sheet sheet = OnlySheet(dir / "c.job");
    int first = 0, end = 0;
    ASSERT_EQ(testutil::CodeTextBand(sheet, *labelimaging::FindTape(c.tape), &first, &end), c.text) << c.tape;
    if (!c.read) continue;
    // 2 pixels a dot: the small letters about as tall as tesseract reads best.
    ASSERT_TRUE(testutil::WriteSheetBandPng(sheet, first, end, 2, dir / "text.png"));
    EXPECT_EQ(testutil::OcrText(dir / "text.png", 1), "CAB-0042") << c.tape;
  }
}

TEST(LabelprintLayoutE2e, FrameAndInvertByTheirDots) {
  const labelimaging::Tape& tape = *labelimaging::FindTape("tzS12mm");
  const int top = tape.first_dot, bottom = tape.first_dot + tape.printable_dots - 1;
  struct Case {
    std::string frame;
    int dots;  // the line's width
  } cases[] = {{"square", 1}, {"square:2", 2}};
  testutil::TempDir dir;
  for (const Case& c : cases) {
    const testutil::RunResult r = Labelprint({"-o", dir / "f.job", "--frame", c.frame, "--margin", "3", "BOX 12"});
    ASSERT_EQ(r.status, 0) << r.err;
    const labelimaging::Sheet sheet = OnlySheet(dir / "f.job");
    const uint32_t margin = 21, framed = sheet.line_count - 2 * margin;  // 3 mm is 21 dots
    for (int line = 0; line < c.dots; ++line) {
      EXPECT_EQ(testutil::DarkDots(sheet, top + line, top + line + 1, 0, sheet.line_count), static_cast<int>(framed));
      EXPECT_EQ(testutil::DarkDots(sheet, bottom - line, bottom - line + 1, 0, sheet.line_count),
                static_cast<int>(framed));
      EXPECT_EQ(testutil::DarkDots(sheet, top, bottom + 1, margin + line, margin + line + 1), tape.printable_dots);
    }
    EXPECT_EQ(testutil::DarkDots(sheet, top, bottom + 1, 0, margin), 0) << "the margin";

    // Inverted: every printable dot the other way round.
    const testutil::RunResult inverted =
        Labelprint({"-o", dir / "i.job", "--frame", c.frame, "--margin", "3", "--invert", "BOX 12"});
    ASSERT_EQ(inverted.status, 0) << inverted.err;
    const labelimaging::Sheet white = OnlySheet(dir / "i.job");
    ASSERT_EQ(white.line_count, sheet.line_count);
    const int all = static_cast<int>(sheet.line_count) * tape.printable_dots;
    EXPECT_EQ(PrintableDark(white, tape), all - PrintableDark(sheet, tape)) << c.frame;
    EXPECT_EQ(testutil::DarkDots(white, top, bottom + 1, 0, margin), static_cast<int>(margin) * tape.printable_dots);
  }
}

TEST(LabelprintLayoutE2e, SeveralPicturesPngAndJpeg) {
  testutil::TempDir dir;
  // Black squares drawn by Ghostscript: grey and colour JPEG, a PNG.
  struct Picture {
    const char* name;
    const char* device;
  } pictures[] = {{"grey.jpg", "jpeggray"}, {"colour.jpg", "jpeg"}, {"square.png", "pnggray"}};
  for (const Picture& p : pictures) {
    const testutil::RunResult gs =
        Tool("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", std::string("-sDEVICE=") + p.device, "-g40x40",
                    "-r72", "-sOutputFile=" + (dir / p.name), "-c", "0 0 40 40 rectfill showpage"});
    ASSERT_EQ(gs.status, 0) << gs.err;
  }
  const labelimaging::Tape& tape = *labelimaging::FindTape("tzS12mm");
  for (size_t count = 1; count <= 3; ++count) {
    std::vector<std::string> args = {"-o", dir / "p.job", "--margin", "0"};
    for (size_t i = 0; i < count; ++i) args.insert(args.end(), {"--image", dir / pictures[i].name});
    const testutil::RunResult r = Labelprint(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const labelimaging::Sheet sheet = OnlySheet(dir / "p.job");
    // Each a square of the printable height, 2 mm (14 dots) between them.
    const int side = tape.printable_dots;
    EXPECT_EQ(sheet.line_count, count * side + (count - 1) * 14) << count;
    // JPEG's black is not quite 0: a dot or two of a square may stay white.
    EXPECT_NEAR(PrintableDark(sheet, tape), static_cast<int>(count) * side * side, 0.01 * count * side * side);
  }
}

TEST(LabelprintLayoutE2e, VectorPdfHasTextAsTextCodesAsShapesAtTheLabelsSize) {
  testutil::TempDir dir;
  const testutil::RunResult r =
      Labelprint({"--pdf", dir / "v.pdf", "--pdf-raster", dir / "r.pdf", "-o", dir / "v.job", "--tape", "tzS24mm",
                  "--frame", "rounded", "--barcode", "code128:SHELF-9", "--qr", "https://example.org/s9", "Shelf 9",
                  "Aisle 4"});
  ASSERT_EQ(r.status, 0) << r.err;
  const labelimaging::Sheet sheet = OnlySheet(dir / "v.job");

  // Text as text: an embedded font, and the words with the code's text.
  const testutil::RunResult fonts = Tool("pdffonts", {dir / "v.pdf"});
  ASSERT_EQ(fonts.status, 0) << fonts.err;
  EXPECT_NE(fonts.out.find("DejaVuSans"), std::string::npos) << fonts.out;
  EXPECT_NE(fonts.out.find(" yes yes "), std::string::npos) << "embedded, as a subset:\n" << fonts.out;
  const testutil::RunResult text = Tool("pdftotext", {dir / "v.pdf", "-"});
  ASSERT_EQ(text.status, 0) << text.err;
  for (const char* words : {"SHELF-9", "Shelf 9", "Aisle 4"}) {
    EXPECT_NE(text.out.find(words), std::string::npos) << words << " in\n" << text.out;
  }
  // Codes as shapes: no image in the page.
  const testutil::RunResult images = Tool("pdfimages", {"-list", dir / "v.pdf"});
  ASSERT_EQ(images.status, 0) << images.err;
  EXPECT_EQ(std::count(images.out.begin(), images.out.end(), '\n'), 2) << "only the list's heading:\n" << images.out;

  // The label's real size: as long as the job's lines, as wide as the tape.
  const testutil::RunResult info = Tool("pdfinfo", {dir / "v.pdf"});
  ASSERT_EQ(info.status, 0) << info.err;
  double length_pt = 0, width_pt = 0;
  const size_t size = info.out.find("Page size:");
  ASSERT_NE(size, std::string::npos) << info.out;
  ASSERT_EQ(std::sscanf(info.out.c_str() + size, "Page size: %lf x %lf pts", &length_pt, &width_pt), 2);
  EXPECT_NEAR(length_pt, sheet.line_count * 72.0 / 180, 0.01);
  EXPECT_NEAR(width_pt * 25.4 / 72, 24, 0.01);

  // Drawn by another program at a printer's resolution, the codes scan.
  const testutil::RunResult page =
      Tool("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray", "-r600",
                  "-sOutputFile=" + (dir / "v.png"), dir / "v.pdf"});
  ASSERT_EQ(page.status, 0) << page.err;
  const std::string read = testutil::ZbarRead(dir / "v.png");
  EXPECT_NE(read.find("SHELF-9"), std::string::npos) << read;
  EXPECT_NE(read.find("https://example.org/s9"), std::string::npos) << read;

  // --pdf-raster: the dots as one picture, no text.
  const testutil::RunResult raster_fonts = Tool("pdffonts", {dir / "r.pdf"});
  EXPECT_EQ(std::count(raster_fonts.out.begin(), raster_fonts.out.end(), '\n'), 2) << raster_fonts.out;
  const testutil::RunResult raster_images = Tool("pdfimages", {"-list", dir / "r.pdf"});
  EXPECT_EQ(std::count(raster_images.out.begin(), raster_images.out.end(), '\n'), 3) << raster_images.out;
}

TEST(LabelprintLayoutE2e, HostilePicturesAreRefusedInBoundedTimeAndMemory) {
  testutil::TempDir dir;
  testutil::WriteFile(dir / "huge.png", testutil::WhitePng(20000, 20000));  // 400 M pixels
  // A JPEG's start and then no picture at all.
  testutil::WriteFile(dir / "broken.jpg", std::string("\xff\xd8\xff\xe0", 4) + std::string(200, 'x'));
  testutil::WriteFile(dir / "text.jpg", "plain text, not a picture");
  // A real JPEG (Ghostscript's) whose frame header is made to say 60000 x
  // 60000 pixels: 3.6 G pixels, 450 M even decoded at an eighth.
  const testutil::RunResult gs =
      Tool("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=jpeggray", "-g16x16", "-r72",
                  "-sOutputFile=" + (dir / "small.jpg"), "-c", "showpage"});
  ASSERT_EQ(gs.status, 0) << gs.err;
  std::string jpeg = testutil::ReadFile(dir / "small.jpg");
  const size_t frame = jpeg.find("\xff\xc0");
  ASSERT_NE(frame, std::string::npos);
  for (size_t at : {frame + 5, frame + 7}) jpeg.replace(at, 2, "\xea\x60");  // 60000, big-endian
  testutil::WriteFile(dir / "huge.jpg", jpeg);
  struct Case {
    std::string file;
    std::string message;
  } cases[] = {
      {"huge.png", "pixels is larger than a label takes\n"},
      {"huge.jpg", "a picture of 60000 x 60000 pixels is larger than a label takes\n"},
      {"broken.jpg", ""},
      {"text.jpg", "neither a PNG nor a JPEG picture\n"},
  };
  for (const Case& c : cases) {
    const testutil::RunResult r = Labelprint({"-o", dir / "out.job", "--image", dir / c.file, "x"});
    EXPECT_EQ(r.status, static_cast<int>(ExitStatus::kFile)) << c.file << ": " << r.err;
    const std::string start = "labelprint: cannot read the picture " + (dir / c.file) + ": ";
    EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
    EXPECT_TRUE(r.err.size() >= c.message.size() && r.err.compare(r.err.size() - c.message.size(),
                                                                  c.message.size(), c.message) == 0)
        << r.err;
    EXPECT_FALSE(testutil::FileExists(dir / "out.job")) << c.file;
    // Refused from the header: far less than the 400 MB of the huge PNG's
    // pixels, in far less than its decoding time.
    EXPECT_LT(r.peak_kib, 100 * 1024) << c.file;
    EXPECT_LT(r.seconds, 20.0) << c.file;
  }
}

TEST(LabelprintLayoutE2e, LayoutChoicesOutOfFormAreUsageErrors) {
  testutil::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--frame", "oval"}, "labelprint: no frame \"oval\"\n"},
      {{"--frame", "square:3"}, "labelprint: no frame \"square:3\"\n"},
      {{"--frame", "none:2"}, "labelprint: no frame \"none:2\"\n"},
      {{"--code-text", "maybe"}, "labelprint: no code text \"maybe\"\n"},
      {{"--invert=yes"}, "labelprint: --invert takes no value\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-o", dir / "out.job", "--pdf", dir / "out.pdf"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("x");
    const testutil::RunResult r = Labelprint(args);
    EXPECT_EQ(r.status, static_cast<int>(ExitStatus::kUsage)) << r.err;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_FALSE(testutil::FileExists(dir / "out.job"));
    EXPECT_FALSE(testutil::FileExists(dir / "out.pdf"));
  }
}

}  // namespace
