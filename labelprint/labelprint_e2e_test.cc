// The built labelprint run as a user runs it: its job streams decoded,
// pictured as labelpreview pictures them and read back by tesseract,
// zbarimg and dmtxread; its errors by status, message and the files they
// leave (none).
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imaging/label_imaging.h"
#include "imaging/sheet_png.h"
#include "labelprint/exit_status.h"
#include "tests/find_on_path.h"
#include "tests/label_reading.h"
#include "tests/stream_decode.h"
#include "tests/testutil.h"

namespace {

using labelprint::ExitStatus;

// Runs the built program with a test's arguments and judges it by what it leaves behind: exit
// status, error output and files. The tests that print take one path: run, require status 0,
// decode the job file, require the expected number of sheets, then check a sheet's settings or
// dots, or write it as a picture for a reader. Loops reuse one output name inside a test's
// temporary directory, so the status check has to come before the file is read, or an earlier
// case's output could be judged instead. The error cases take the opposite path and require that
// no output exists.
testutil::RunResult Labelprint(const std::vector<std::string>& args, const testutil::RunOptions& options = {}) {
  // RunProgram takes the path and the argument vector separately, so the program's own name has to
  // be put in as argument zero.
  std::vector<std::string> argv = {"labelprint"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testutil::RunProgram(LABELPRINT_PATH, argv, options);
}

// The job stream labelprint wrote, decoded whole.
labelimaging::DecodedStream DecodedJob(const std::string& path) {
  const labelimaging::DecodedStream decoded = testutil::Decode(testutil::ReadFile(path));
  // A fatal assertion cannot be used in a function that returns a value, so a failed decode is
  // recorded here and the caller goes on; the callers' check of the sheet count stops them before
  // they index an empty list.
  EXPECT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
  return decoded;
}

// Puts one space between lines, the form in which OcrText's result is compared: "Spice Rack" and
// "Top shelf" become "Spice Rack Top shelf". No lines give an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

TEST(LabelprintE2e, TextReadsBackFromTheJobStream) {
  struct Case {
    std::string tape;
    std::vector<std::string> lines;
  } cases[] = {
      {"tzS6mm", {"CABLE 7"}},
      {"tzS12mm", {"Spice Rack", "Top shelf"}},
      {"tzS24mm", {"Keep this door closed at all times please"}},
  };
  testutil::TempDir dir;
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-o", dir / "label.job", "--tape", c.tape};
    // Each string is one positional argument and so one line of the label; the long sentence with
    // spaces stays a single line.
    args.insert(args.end(), c.lines.begin(), c.lines.end());
    const testutil::RunResult r = Labelprint(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const labelimaging::DecodedStream decoded = DecodedJob(dir / "label.job");
    ASSERT_EQ(decoded.sheets.size(), 1u);
    // FindTape's result is dereferenced unchecked, so every tape name in the table has to be one
    // it knows.
    EXPECT_EQ(decoded.sheets[0].settings.tape_mm, labelimaging::FindTape(c.tape)->width_mm);
    ASSERT_TRUE(testutil::WriteSheetPng(decoded.sheets[0], 4, dir / "label.png"));
    // The second argument is the number of text lines on the label, taken from the case so that
    // the table and the reader cannot disagree.
    EXPECT_EQ(testutil::OcrText(dir / "label.png", static_cast<int>(c.lines.size())), Joined(c.lines)) << c.tape;
  }
}

TEST(LabelprintE2e, CodesScanBackFromTheJobStream) {
  struct Case {
    // The read text may differ from the value given: the EAN-13 row passes 12 digits and expects
    // 13. The weighted sum is 17 + 3 * 22 = 83, so the check digit that reaches 90 is 7.
    std::string option, value, read;
    bool data_matrix = false;
  } cases[] = {
      {"--qr", "https://example.org/port/17", "https://example.org/port/17"},
      {"--barcode", "code128:CAB-0042", "CAB-0042"},
      {"--barcode", "ean13:590123412345", "5901234123457"},
      {"--barcode", "code39:BIN 12", "BIN 12"},
      {"--barcode", "datamatrix:SN 2026-17", "SN 2026-17", true},
  };
  testutil::TempDir dir;
  for (const Case& c : cases) {
    const testutil::RunResult r = Labelprint({"-o", dir / "code.job", "--tape", "tzS18mm", c.option, c.value});
    ASSERT_EQ(r.status, 0) << r.err;
    const labelimaging::DecodedStream decoded = DecodedJob(dir / "code.job");
    ASSERT_EQ(decoded.sheets.size(), 1u);
    ASSERT_TRUE(testutil::WriteSheetPng(decoded.sheets[0], 4, dir / "code.png"));
    // zbarimg does not read Data Matrix, so that row goes to dmtxread instead.
    EXPECT_EQ(c.data_matrix ? testutil::DmtxRead(dir / "code.png") : testutil::ZbarRead(dir / "code.png"), c.read)
        << c.value;
  }
}

TEST(LabelprintE2e, ALabelFileMakesOneJobOfItsLines) {
  testutil::TempDir dir;
  std::string file;
  // The doubled backslash writes a backslash and an n into the file, not a line end. Row 137 thus
  // stays one row, giving 200 labels and not 201, while its label has two lines.
  for (int i = 1; i <= 200; ++i) file += "Box " + std::to_string(i) + (i == 137 ? "\\nGarage" : "") + "\n";
  testutil::WriteFile(dir / "labels.txt", file);
  const testutil::RunResult r = Labelprint({"-o", dir / "batch.job", "--from", dir / "labels.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const labelimaging::DecodedStream decoded = DecodedJob(dir / "batch.job");
  ASSERT_EQ(decoded.sheets.size(), 200u);
  // Only the sheet at index 199 may be marked last; a mark on an earlier one would mean the batch
  // was not a single job.
  for (size_t i = 0; i < decoded.sheets.size(); ++i) EXPECT_EQ(decoded.sheets[i].last, i == 199) << i;
  // Sheets count from 0, so index 136 is label 137.
  ASSERT_TRUE(testutil::WriteSheetPng(decoded.sheets[136], 4, dir / "137.png"));
  EXPECT_EQ(testutil::OcrText(dir / "137.png", 2), "Box 137 Garage");
  ASSERT_TRUE(testutil::WriteSheetPng(decoded.sheets[4], 4, dir / "5.png"));
  EXPECT_EQ(testutil::OcrText(dir / "5.png", 1), "Box 5");

  // The same from the standard input.
  testutil::RunOptions in;
  // Four rows, one of them blank: the blank row makes no label, so three sheets are expected.
  in.stdin_data = "Box 1\nBox 2\n\nBox 3\n";
  // The first dash sends the job to standard output and the second reads the labels from standard
  // input, so the stream is decoded from the captured output and not from a file.
  const testutil::RunResult piped = Labelprint({"-o", "-", "--from", "-"}, in);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(testutil::Decode(piped.out).sheets.size(), 3u);
}

TEST(LabelprintE2e, CopiesAndCuttingAreTheJobsSettings) {
  struct Case {
    std::string cut;
    // Exactly one of the three is true in each row, so a setting left on beside the right one
    // fails too.
    bool auto_cut, chain, no_cut;
  } cases[] = {
      {"each", true, false, false},
      {"end", false, true, false},
      {"none", false, false, true},
  };
  testutil::TempDir dir;
  for (const Case& c : cases) {
    const testutil::RunResult r = Labelprint({"-o", dir / "cut.job", "--copies", "3", "--cut", c.cut, "A", });
    ASSERT_EQ(r.status, 0) << r.err;
    const labelimaging::DecodedStream decoded = DecodedJob(dir / "cut.job");
    ASSERT_EQ(decoded.sheets.size(), 3u) << c.cut;
    // Each copy is a sheet with its own settings, so all three are checked, not just the first.
    for (const labelimaging::Sheet& sheet : decoded.sheets) {
      EXPECT_EQ(sheet.settings.auto_cut(), c.auto_cut) << c.cut;
      EXPECT_EQ(sheet.settings.chain(), c.chain) << c.cut;
      EXPECT_EQ(sheet.settings.no_cut(), c.no_cut) << c.cut;
    }
  }
}

TEST(LabelprintE2e, PreviewIsLabelpreviewsPictureOfTheJob) {
  testutil::TempDir dir;
  const testutil::RunResult r =
      Labelprint({"-o", dir / "p.job", "--preview", dir / "p.png", "--qr", "P-17", "--margin", "4", "PORT 17"});
  ASSERT_EQ(r.status, 0) << r.err;
  const labelimaging::DecodedStream decoded = DecodedJob(dir / "p.job");
  ASSERT_EQ(decoded.sheets.size(), 1u);
  std::string png;
  // The comparison is byte for byte, so the program's preview has to use the same encoder with the
  // same default options as this call.
  ASSERT_EQ(labelimaging::EncodePng(decoded.sheets[0], {}, &png), labelimaging::PictureError::kNone);
  EXPECT_BYTES_EQ(png, testutil::ReadFile(dir / "p.png"));
  EXPECT_EQ(testutil::ZbarRead(dir / "p.png"), "P-17");

  // Several labels: a picture each, and no job without -o.
  testutil::WriteFile(dir / "two.txt", "ONE\nTWO\n");
  // With two labels the number goes before the extension, so the second picture is two-2.png and
  // the plain name is never written.
  const testutil::RunResult two = Labelprint({"--preview", dir / "two.png", "--from", dir / "two.txt"});
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(testutil::OcrText(dir / "two-2.png", 1), "TWO");
  EXPECT_FALSE(testutil::FileExists(dir / "two.png"));
}

TEST(LabelprintE2e, PdfHasTheTapesSizeAndTheText) {
  testutil::TempDir dir;
  const testutil::RunResult r = Labelprint({"--pdf", dir / "l.pdf", "--tape", "tzS24mm", "--length", "80", "SHELF 9"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string pdf = testutil::ReadFile(dir / "l.pdf");
  // 80 mm (as the printer's lines measure it) by 24 mm, in points.
  const size_t box = pdf.find("/MediaBox [ 0 0 ");
  ASSERT_NE(box, std::string::npos);
  double length_pt = 0, width_pt = 0;
  ASSERT_EQ(std::sscanf(pdf.c_str() + box, "/MediaBox [ 0 0 %lf %lf", &length_pt, &width_pt), 2);
  // The length is a whole number of printer lines, about 0.14 mm each at 180 to the inch, so it
  // gets a wider tolerance than the width, which comes straight from the tape.
  EXPECT_NEAR(length_pt * 25.4 / 72, 80, 0.3);
  EXPECT_NEAR(width_pt * 25.4 / 72, 24, 0.01);
  const std::string gs = testutil::FindOnPath("gs");
  ASSERT_FALSE(gs.empty());
  const testutil::RunResult page = testutil::RunProgram(
      gs, {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray", "-r360",
           "-sOutputFile=" + (dir / "l.png"), dir / "l.pdf"});
  ASSERT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(testutil::OcrText(dir / "l.png", 1), "SHELF 9");
}

TEST(LabelprintE2e, APictureIsScaledToThePrintableHeight) {
  // A black square PNG of 10 by 10 pixels: on 12 mm tape, 70 by 70 dots.
  testutil::TempDir dir;
  std::string square;
  {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 10;
    image.height = 10;
    image.format = PNG_FORMAT_GRAY;
    const std::vector<uint8_t> black(100, 0);
    // The 100 zero bytes are one grey byte per pixel, all black; a row stride of 0 tells libpng
    // that the rows are packed without gaps.
    ASSERT_TRUE(png_image_write_to_file(&image, (dir / "sq.png").c_str(), 0, black.data(), 0, nullptr));
  }
  const testutil::RunResult r = Labelprint({"-o", dir / "i.job", "--margin", "0", "--image", dir / "sq.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const labelimaging::DecodedStream decoded = DecodedJob(dir / "i.job");
  ASSERT_EQ(decoded.sheets.size(), 1u);
  const labelimaging::Sheet& sheet = decoded.sheets[0];
  // The run names no tape, so this has to be the program's default one.
  const labelimaging::Tape& tape = *labelimaging::FindTape("tzS12mm");
  // With no margin, the length is the picture's alone: 10 pixels become 70 lines, 7 dots to a
  // pixel.
  ASSERT_EQ(sheet.line_count, 70u);
  int dark = 0;
  for (uint32_t line = 0; line < sheet.line_count; ++line) {
    for (int dot = tape.first_dot; dot < tape.first_dot + tape.printable_dots; ++dot) dark += sheet.Dot(line, dot);
  }
  EXPECT_EQ(dark, 70 * 70);
}

TEST(LabelprintE2e, ErrorsSayWhatAndLeaveNoFile) {
  testutil::TempDir dir;
  testutil::WriteFile(dir / "empty.txt", "\n\n");
  // The first label fits and the second does not, so a late failure must also undo or hold back
  // what the first would have produced.
  testutil::WriteFile(dir / "batch.txt", "fits\nthis one is far too long for the label\n");
  testutil::WriteFile(dir / "not.png", "not a picture");
  const std::string out = dir / "out.job";
  struct Case {
    std::vector<std::string> args;
    ExitStatus status;
    std::string message;  // the start of stderr's first line
  } cases[] = {
      {{"-o", out, "--tape", "tzS99mm", "x"}, ExitStatus::kUnknownName,
       "labelprint: no tape \"tzS99mm\": the lw4100dx "},
      {{"-o", out, "-m", "nomodel", "x"}, ExitStatus::kUnknownName, "labelprint: no model \"nomodel\"\n"},
      {{"-o", out, "-m", "lwv100", "--tape", "tzS24mm", "x"}, ExitStatus::kUnknownName,
       "labelprint: the lwv100 takes no tzS24mm tape\n"},
      {{"-o", out, "--font", "Nonexistent Serif Bold", "x"}, ExitStatus::kUnknownFont,
       "labelprint: the label: no font of the family \"Nonexistent Serif\"\n"},
      {{"-o", out, "--barcode", "pdf417:x"}, ExitStatus::kUnknownSymbology, "labelprint: no symbology \"pdf417\""},
      {{"-o", out, "--barcode", "ean13:ABCDEFGHIJKL"}, ExitStatus::kCannotEncode,
       "labelprint: the label: ean13 \"ABCDEFGHIJKL\": "},
      {{"-o", out}, ExitStatus::kEmpty, "labelprint: the label: nothing to print\n"},
      {{"-o", out, "--from", dir / "empty.txt"}, ExitStatus::kEmpty, "labelprint: " + (dir / "empty.txt") + " has no label\n"},
      {{"-o", out, "--length", "30", "--size", "20", "--from", dir / "batch.txt"}, ExitStatus::kDoesNotFit,
       "labelprint: label 2 (\"this one is far too long for the label\"): the content is "},
      {{"-d", "ipp://127.0.0.1:1/ipp/print", "--tape", "tzS12mm", "x"}, ExitStatus::kDestination,
       "labelprint: ipp://127.0.0.1:1/ipp/print: "},
      {{"-o", out, "--from", dir / "missing.txt"}, ExitStatus::kFile,
       "labelprint: cannot read " + (dir / "missing.txt") + ": No such file or directory\n"},
      {{"-o", out, "--image", dir / "not.png", "x"}, ExitStatus::kFile,
       "labelprint: cannot read the picture " + (dir / "not.png") + ": "},
      {{"-o", dir / "no/such/dir/out.job", "x"}, ExitStatus::kFile, "labelprint: cannot write " + (dir / "no/such/dir/out.job")},
      {{"-o", out, "--cut", "sometimes", "x"}, ExitStatus::kUsage, "labelprint: no cutting \"sometimes\"\nusage: "},
      {{"-o", out, "--copies", "0", "x"}, ExitStatus::kUsage, "labelprint: no number of copies \"0\"\n"},
      {{"-o", out, "--bogus", "1", "x"}, ExitStatus::kUsage, "labelprint: unknown option --bogus\n"},
  };
  for (const Case& c : cases) {
    // The outputs a run could write besides -o.
    std::vector<std::string> args = c.args;
    // Every case asks for a picture and a PDF too, so a failure in one output, such as a job path
    // in a missing directory, must not leave the others behind.
    args.insert(args.begin(), {"--preview", dir / "out.png", "--pdf", dir / "out.pdf"});
    const testutil::RunResult r = Labelprint(args);
    EXPECT_EQ(r.status, static_cast<int>(c.status)) << c.message << r.err;
    // Compares only the beginning: a message ending in a line end fixes the whole line, while one
    // without leaves the rest open.
    EXPECT_EQ(r.err.compare(0, c.message.size(), c.message), 0) << r.err;
    EXPECT_EQ(r.out, "");
    for (const char* name : {"out.job", "out.png", "out.pdf"}) {
      EXPECT_FALSE(testutil::FileExists(dir / name)) << name << " after " << c.message;
    }
    // Nothing else in the directory either: no copy left beside the outputs.
    const testutil::RunResult listing = testutil::RunProgram("/bin/ls", {"ls", "-A", dir.path()});
    // The listing includes hidden names and must equal the three input files written above;
    // another input file added to this directory has to be added here as well.
    EXPECT_EQ(listing.out, "batch.txt\nempty.txt\nnot.png\n") << c.message;
  }
  // Run outside the loop, because the loop's added --preview and --pdf would give it somewhere to
  // print.
  const testutil::RunResult nowhere = Labelprint({"x"});
  EXPECT_EQ(nowhere.status, static_cast<int>(ExitStatus::kUsage));
  EXPECT_EQ(nowhere.err.rfind("labelprint: nowhere to print: give -d, -o, --preview or --pdf\nusage: ", 0), 0u)
      << nowhere.err;
}

}  // namespace
