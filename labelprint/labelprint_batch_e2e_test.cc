// The built labelprint on batches as people keep them: a CSV table with
// quoted commas, a QR code per row read back by zbarimg and the text by
// tesseract; numbered labels; labels of one length; the table's mistakes,
// the faults a new user meets and the outputs that are no regular file (a
// FIFO and a device node made under the test's folder), by status, message
// and what is left on disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "imaging/label_imaging.h"
#include "labelprint/exit_status.h"
#include "tests/free_port.h"
#include "tests/label_reading.h"
#include "tests/stream_decode.h"
#include "tests/testutil.h"

namespace {

using labelprint::ExitStatus;

// The program's own name goes first, as argv[0], so the tests list only the real arguments.
testutil::RunResult Labelprint(const std::vector<std::string>& args, const testutil::RunOptions& options = {}) {
  std::vector<std::string> argv = {"labelprint"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testutil::RunProgram(LABELPRINT_PATH, argv, options);
}

// EXPECT is used because ASSERT needs a function returning void. A stream that does not decode
// therefore fails the test but still comes back, and callers check the number of sheets before
// they index them.
labelimaging::DecodedStream DecodedJob(const std::string& path) {
  const labelimaging::DecodedStream decoded = testutil::Decode(testutil::ReadFile(path));
  EXPECT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
  return decoded;
}

// Blank means that none of the 128 dots across the line is set.
bool BlankLine(const labelimaging::Sheet& sheet, uint32_t line) {
  for (int dot = 0; dot < 128; ++dot) {
    if (sheet.Dot(line, dot)) return false;
  }
  return true;
}

// The sheet from the first run of 8 blank lines after the code on: the
// text, which tesseract reads best without the code beside it.
labelimaging::Sheet TextPart(const labelimaging::Sheet& sheet) {
  // The blank lines of the leading margin are passed first; otherwise they could be taken for the
  // gap after the code.
  uint32_t line = 0;
  while (line < sheet.line_count && BlankLine(sheet, line)) ++line;
  for (uint32_t blank = 0; line < sheet.line_count && blank < 8; ++line) blank = BlankLine(sheet, line) ? blank + 1 : 0;
  labelimaging::Sheet part = sheet;
  part.line_count = sheet.line_count - line;
  // The bitmap has to lose exactly the lines taken off line_count, kLineBytes for each, or the
  // dots would no longer match their line numbers.
  part.bitmap.erase(part.bitmap.begin(), part.bitmap.begin() + static_cast<long>(line) * labelimaging::kLineBytes);
  return part;
}

// Row i of the asset table: its id, a name and a room with commas.
struct Asset {
  std::string id, name, room;
};
// Depends on `i` alone, so the test can build the expected text again from the row number. Row 17
// is "A-0017", "Chair, red" (17 % 5 = 2) and "Room 117, floor 3" (17 % 3 + 1).
Asset AssetRow(int i) {
  const char* things[] = {"Desk, oak", "Shelf, steel", "Chair, red", "Lamp, brass", "Cabinet, grey"};
  char id[16];
  std::snprintf(id, sizeof id, "A-%04d", i);
  return {id, things[i % 5], "Room " + std::to_string(100 + i) + ", floor " + std::to_string(i % 3 + 1)};
}

// A quote inside the cell is doubled, which is how CSV writes one within a quoted field.
std::string Quoted(const std::string& cell) {
  std::string text = "\"";
  for (char c : cell) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

TEST(LabelprintBatchE2e, ThirtyRowCsvGivesEachRowItsCodeAndText) {
  testutil::TempDir dir;
  std::string csv = "id,name,room\r\n";
  for (int i = 1; i <= 30; ++i) {
    const Asset a = AssetRow(i);
    // The name and the room have to be quoted: their commas would otherwise split them into
    // further columns. The id has none and goes bare, so both kinds of field are read.
    csv += a.id + "," + Quoted(a.name) + "," + Quoted(a.room) + "\r\n";
  }
  testutil::WriteFile(dir / "assets.csv", csv);
  const testutil::RunResult r = Labelprint({"-o", dir / "assets.job", "--tape", "18mm", "--from", dir / "assets.csv",
                                            "--qr", "https://inv.example/{id}", "{name}", "{room}"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const labelimaging::DecodedStream decoded = DecodedJob(dir / "assets.job");
  // 31 lines in the table, but the header gives no label.
  ASSERT_EQ(decoded.sheets.size(), 30u);
  // The first, a middle and the last row, which would show a shift anywhere between them. Rows
  // count from 1 and sheets from 0, so row 17 is sheet 16.
  for (int row : {1, 17, 30}) {
    const Asset a = AssetRow(row);
    const labelimaging::Sheet& sheet = decoded.sheets[static_cast<size_t>(row - 1)];
    const std::string png = dir / ("row" + std::to_string(row) + ".png");
    ASSERT_TRUE(testutil::WriteSheetPng(sheet, 4, png));
    EXPECT_EQ(testutil::ZbarRead(png), "https://inv.example/" + a.id) << row;
    // Overwrites the picture of the whole sheet, whose code has been read by now.
    ASSERT_TRUE(testutil::WriteSheetPng(TextPart(sheet), 4, png));
    // Name and room are two lines on the label, joined here by a space.
    EXPECT_EQ(testutil::OcrText(png, 2), a.name + " " + a.room) << row;
  }
}

// "7:5" starts at 7 and steps by 5; without a step the number rises by 1. A width with a leading
// zero pads with zeros, and a wider number is not cut. With a table the number moves on with each
// row, with no --copies needed, and {1} names a column by its place when there is no header.
TEST(LabelprintBatchE2e, CountersArePaddedAndStepped) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> read;  // the labels' text, in order
  } cases[] = {
      {{"--serial", "7:5", "--copies", "3", "Box {n:04}"}, {"Box 0007", "Box 0012", "Box 0017"}},
      {{"--serial", "98", "--copies", "3", "Tag {n:3}"}, {"Tag 98", "Tag 99", "Tag 100"}},
      {{"--from", "shelves.csv", "--serial", "1", "{shelf}-{n:02}"}, {"North-01", "South-02"}},
      {{"--from", "plain.txt", "--serial", "41", "--csv", "--no-header", "{1} {n}"}, {"Crate 41", "Bin 42"}},
  };
  testutil::TempDir dir;
  testutil::WriteFile(dir / "shelves.csv", "shelf\nNorth\nSouth\n");
  testutil::WriteFile(dir / "plain.txt", "Crate\nBin\n");
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-o", dir / "n.job", "--tape", "12"};
    for (const std::string& arg : c.args) {
      // The cases name their tables without a folder; here those names become paths in the test's
      // own folder, and the other arguments pass unchanged.
      args.push_back(arg.ends_with(".csv") || arg.ends_with(".txt") ? dir / arg : arg);
    }
    const testutil::RunResult r = Labelprint(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const labelimaging::DecodedStream decoded = DecodedJob(dir / "n.job");
    // Asserted, not just expected, because the loop below indexes the sheets by the expected
    // texts.
    ASSERT_EQ(decoded.sheets.size(), c.read.size()) << c.read[0];
    for (size_t i = 0; i < c.read.size(); ++i) {
      ASSERT_TRUE(testutil::WriteSheetPng(decoded.sheets[i], 4, dir / "n.png"));
      EXPECT_EQ(testutil::OcrText(dir / "n.png", 1), c.read[i]);
    }
  }
}

TEST(LabelprintBatchE2e, DatesAreTheLocalDate) {
  testutil::TempDir dir;
  const testutil::RunResult r =
      Labelprint({"-o", dir / "d.job", "--tape", "12", "--copies", "2", "{date}", "{date:%d.%m.%Y}"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The date the shell's date command gives, read after the run.
  const testutil::RunResult today = testutil::RunProgram("/bin/date", {"date", "+%Y-%m-%d %d.%m.%Y"});
  const labelimaging::DecodedStream decoded = DecodedJob(dir / "d.job");
  ASSERT_EQ(decoded.sheets.size(), 2u);  // copies of one label
  ASSERT_TRUE(testutil::WriteSheetPng(decoded.sheets[0], 4, dir / "d.png"));
  // The label's two lines are read as one, joined by a space, which is why date is asked for both
  // forms in one format. Its output ends in a newline that the label's text lacks.
  EXPECT_EQ(testutil::OcrText(dir / "d.png", 2) + "\n", today.out);
}

TEST(LabelprintBatchE2e, SameLengthMakesEveryLabelAsLongAsTheLongest) {
  testutil::TempDir dir;
  testutil::WriteFile(dir / "l.txt", "A\nA much longer label\nBB\n");
  // Each label's own length, then every label as long as the longest.
  std::vector<uint32_t> lengths[2];
  // The first run measures the labels as they are, and its longest is what the second run is held
  // to.
  const std::vector<std::string> extra[2] = {{"--length", "auto"}, {"--same-length"}};
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> args = {"-o", dir / "l.job", "--from", dir / "l.txt"};
    args.insert(args.end(), extra[i].begin(), extra[i].end());
    const testutil::RunResult r = Labelprint(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const labelimaging::DecodedStream decoded = DecodedJob(dir / "l.job");
    ASSERT_EQ(decoded.sheets.size(), 3u);
    for (const labelimaging::Sheet& sheet : decoded.sheets) lengths[i].push_back(sheet.line_count);
  }
  // These two checks show that the labels really differ in length when left alone; without that
  // the last check could pass with --same-length doing nothing.
  EXPECT_LT(lengths[0][0], lengths[0][2]);
  EXPECT_GT(lengths[0][1], 3 * lengths[0][2]);
  // Index 1 is the longest label of the first run: the others grow to it and it does not grow
  // itself.
  EXPECT_EQ(lengths[1], std::vector<uint32_t>(3, lengths[0][1]));
}

// The die-cut label the printer application offers: its size said as
// people say it, printed on its raster's tape at its own length.
TEST(LabelprintBatchE2e, DieCutLabelsAreTheirSize) {
  testutil::TempDir dir;
  // Three spellings of one label, so each has to give the same tape and length.
  for (const char* name : {"21x45", "21 x 45mm", "tzFL21x45mm"}) {
    const testutil::RunResult r = Labelprint({"-o", dir / "d.job", "--tape", name, "A1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const labelimaging::DecodedStream decoded = DecodedJob(dir / "d.job");
    ASSERT_EQ(decoded.sheets.size(), 1u);
    EXPECT_EQ(decoded.sheets[0].settings.tape_mm, 18) << name;
    // At 180 lines to the inch, 45 mm is 318.9 lines; 319 lines give 45.01 mm. The tolerance of
    // 0.3 mm allows about two lines either way.
    EXPECT_NEAR(decoded.sheets[0].line_count * 25.4 / 180, 45, 0.3) << name;
  }
}

TEST(LabelprintBatchE2e, ErrorsSayWhatAndLeaveNoFile) {
  testutil::TempDir dir;
  // The inputs have a folder of their own, so that the outputs' folder lists nothing but "in" as
  // long as no output is left there.
  const std::string in = dir / "in";
  testutil::MakeDirs(in);
  testutil::WriteFile(in + "/few.csv", "id,name,room\nA-1,Desk,101\nA-2,Chair\n");
  testutil::WriteFile(in + "/utf8.csv", "id,name\nA-1,\"two\nlines\"\nA-2,Caf\xe9\n");
  testutil::WriteFile(in + "/quote.csv", "id,name\nA-1,\"never closed\n");
  testutil::WriteFile(in + "/ok.csv", "id,name\nA-1,Desk\n");
  // A table with a header and no rows is read without error and then found to have no label.
  testutil::WriteFile(in + "/header.csv", "id,name\n");
  const std::string out = dir / "out.job";
  // A loopback port nothing listens on.
  const std::string port = std::to_string(testutil::FreeLoopbackPort());
  const std::string refused = "ipp://127.0.0.1:" + port + "/ipp/print";
  struct Case {
    std::vector<std::string> args;
    ExitStatus status;
    std::string message;  // stderr's first line, or its start when it ends without "\n"
  } cases[] = {
      {{"--from", in + "/few.csv", "{name}"}, ExitStatus::kBadTable,
       "labelprint: " + in + "/few.csv:3: column 3: the row has 2 columns, not 3\n"},
      {{"--from", in + "/utf8.csv", "{name}"}, ExitStatus::kBadTable,
       "labelprint: " + in + "/utf8.csv:4: column 2: not UTF-8 text\n"},
      {{"--from", in + "/quote.csv", "{name}"}, ExitStatus::kBadTable,
       "labelprint: " + in + "/quote.csv:2: column 2: a quoted field that is never closed\n"},
      {{"--from", in + "/ok.csv", "{room}"}, ExitStatus::kBadTable,
       "labelprint: " + in + "/ok.csv:2: no field {room} (the columns: \"id\", \"name\")\n"},
      {{"--from", in + "/ok.csv", "--qr", "https://inv.example/{3}", "{id}"}, ExitStatus::kBadTable,
       "labelprint: " + in + "/ok.csv:2: no column 3: the row has 2 columns\n"},
      {{"--from", in + "/header.csv", "{id}"}, ExitStatus::kEmpty, "labelprint: " + in + "/header.csv has no label\n"},
      {{"--serial", "1:x", "Box {n}"}, ExitStatus::kUsage, "labelprint: no serial number \"1:x\"\n"},
      {{"Box {n:abc}"}, ExitStatus::kBadTable,
       "labelprint: the label: {n:abc}: a serial number's width is 1 or 2 digits, as in {n:04}\n"},
      {{"--tape", "13mm", "x"}, ExitStatus::kUnknownName,
       "labelprint: no tape \"13mm\": the lw4100dx takes 3.5, 6, 9, 12, 18, 24 mm tape, 6, 9, 12, 18, 24 mm "
       "heat-shrink tube and 21x45 mm die-cut labels (--list-tapes)\n"},
      {{"--tape", "21x45", "--length", "30", "x"}, ExitStatus::kUsage,
       "labelprint: a tzFL21x45mm label is 45 mm long, not 30 mm\n"},
      {{"-m", "lwv300", "--tape", "21 x 45mm", "x"}, ExitStatus::kUnknownName,
       "labelprint: the lwv300 takes no tzFL21x45mm label\n"},
      {{"   ", "\t"}, ExitStatus::kEmpty, "labelprint: the label: nothing to print\n"},
      {{"Seoul 서울"}, ExitStatus::kMissingGlyphs,
       "labelprint: the label: no glyph for \"서울\" (U+C11C U+C6B8) in the font \"DejaVu Sans\" or any other "
       "installed font: install a font that has them (Debian: fonts-noto-core, fonts-noto-cjk)\n"},
      {{"-d", refused, "--tape", "12", "x"}, ExitStatus::kDestination,
       "labelprint: " + refused + ": cannot reach the printer at " + refused +
           ": the connection to 127.0.0.1 port " + port + " was refused\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-o", out, "--preview", dir / "out.png", "--pdf", dir / "out.pdf"};
    // The case with a destination goes without -o but keeps the preview and the PDF, so there are
    // still files that must not appear when sending fails.
    if (c.args[0] == "-d") args = {"--preview", dir / "out.png", "--pdf", dir / "out.pdf"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testutil::RunResult r = Labelprint(args);
    EXPECT_EQ(r.status, static_cast<int>(c.status)) << c.message << r.err;
    // Only the start is compared: some of the expected messages leave out the end of stderr's
    // line.
    EXPECT_EQ(r.err.compare(0, c.message.size(), c.message), 0) << r.err;
    EXPECT_EQ(r.out, "");
    // -A lists names that begin with a dot too, so a temporary file left behind would also fail
    // the case.
    const testutil::RunResult listing = testutil::RunProgram("/bin/ls", {"ls", "-A", dir.path()});
    EXPECT_EQ(listing.out, "in\n") << c.message;
  }
}

TEST(LabelprintBatchE2e, MissingGlyphsPrintAsBoxesWhenAllowed) {
  testutil::TempDir dir;
  // The same text ends with kMissingGlyphs in the cases above; the option alone makes the
  // difference.
  const testutil::RunResult r = Labelprint({"-o", dir / "k.job", "--allow-missing-glyphs", "Seoul 서울"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(DecodedJob(dir / "k.job").sheets.size(), 1u);
}

// A FIFO and a device node under the test's folder: written in place and
// still what they were; a device that refuses the bytes is an error.
TEST(LabelprintBatchE2e, OutputsThatAreNoRegularFileAreWrittenInPlace) {
  testutil::TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reading end has to be open before labelprint runs, since opening a FIFO for writing
  // normally waits for a reader. O_NONBLOCK lets this open return although there is no writer yet.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const testutil::RunResult to_fifo = Labelprint({"-o", fifo, "PORT 17"});
  ASSERT_EQ(to_fifo.status, 0) << to_fifo.err;
  std::string stream;
  char buffer[4096];
  // Read only after the program has ended, so the whole job has to fit in the pipe's buffer. With
  // the writer gone, read gives 0 once the buffer is empty.
  for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;) stream.append(buffer, static_cast<size_t>(got));
  close(reader);
  const labelimaging::DecodedStream decoded = testutil::Decode(stream);
  ASSERT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
  EXPECT_EQ(decoded.sheets.size(), 1u);
  struct stat st;
  // Looks at the path itself: a regular file put in the FIFO's place would show here.
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // The FIFO has been checked by now, so a run without root loses only the device part, though the
  // whole test is reported as skipped.
  if (geteuid() != 0) {
    GTEST_SKIP() << "mknod needs root";
  }
  struct Case {
    std::string name;
    int minor;  // of the memory devices: 3 null, 7 full
    ExitStatus status;
    std::string message;
  } cases[] = {
      {"lp0", 3, ExitStatus::kOk, ""},
      {"full", 7, ExitStatus::kFile, "labelprint: cannot write " + (dir / "full") + ": No space left on device\n"},
  };
  for (const Case& c : cases) {
    const std::string device = dir / c.name;
    // Major 1 is Linux's memory devices. The node called lp0 is therefore a null device that takes
    // every byte, while "full" fails each write with "No space left on device".
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0600, makedev(1, c.minor)), 0) << std::strerror(errno);
    const testutil::RunResult r = Labelprint({"-o", device, "--preview", dir / "p.png", "PORT 17"});
    EXPECT_EQ(r.status, static_cast<int>(c.status)) << r.err;
    EXPECT_EQ(r.err, c.message);
    ASSERT_EQ(lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << c.name;
    // The node must be the same device as before, not merely some character device.
    EXPECT_EQ(st.st_rdev, makedev(1, c.minor));
    // The two outputs stand or fall together: when the device refuses the job, the preview must
    // not be left on disk either.
    EXPECT_EQ(testutil::FileExists(dir / "p.png"), c.status == ExitStatus::kOk) << c.name;
    // Removed so that the next case does not find this one's preview. After a failed run there is
    // nothing to remove, and the result is not looked at.
    unlink((dir / "p.png").c_str());
  }
  // labelpreview's pictures too.
  const std::string picture = dir / "pic-1.png";
  // Made before labelpreview runs, under the name it gives the first picture for "-o pic", so the
  // program meets a device where it would otherwise create a file.
  ASSERT_EQ(mknod(picture.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
  // The job read from the FIFO above serves as labelpreview's input.
  testutil::WriteFile(dir / "one.job", stream);
  const testutil::RunResult preview =
      testutil::RunProgram(LABELPREVIEW_PATH, {"labelpreview", "-q", "-o", dir / "pic", dir / "one.job"});
  EXPECT_EQ(preview.status, 0) << preview.err;
  ASSERT_EQ(lstat(picture.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(LabelprintBatchE2e, ListsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // lines the output has
  } cases[] = {
      {{"--list-tapes"},
       {"tzS3.5mm\t3.5 mm tape", "tzS24mm\t24 mm tape", "tzHS12mm\t12 mm heat-shrink tube",
        "tzFL21x45mm\t21 x 45 mm die-cut label"}},
      {{"--list-tapes", "-m", "lwv100"}, {"tzS12mm\t12 mm tape"}},
      {{"--list-models"}, {"lw4100dx\tLW-4100DX", "lw12s\tLW-12S"}},
      {{"--list-fonts"}, {"DejaVu Sans: Latin Greek Cyrillic Arabic Hebrew"}},
      {{"--version"}, {"labelprint " LABELPRINT_VERSION}},
      {{"--help"}, {"  --same-length      every label of the job as long as the longest",
                    "  --list-tapes       the tapes of -m MODEL (or the default model), the one DEST has loaded "
                    "marked"}},
  };
  for (const Case& c : cases) {
    const testutil::RunResult r = Labelprint(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& line : c.lines) {
      // The newline put before the output lets its first line match too. With one on each side
      // only a whole line counts, not a part of a longer one.
      EXPECT_NE(("\n" + r.out).find("\n" + line + "\n"), std::string::npos) << line;
    }
  }
  // The small model has no tube and no 24 mm tape.
  const testutil::RunResult small = Labelprint({"--list-tapes", "-m", "lwv100"});
  EXPECT_EQ(small.out.find("tube"), std::string::npos);
  EXPECT_EQ(small.out.find("24 mm"), std::string::npos);
  // Every option of the usage has its line in --help.
  const testutil::RunResult help = Labelprint({"--help"});
  for (const char* option : {"-d", "-o", "-m", "--tape", "--length", "--margin", "--font", "--size", "--align", "--qr",
                             "--barcode", "--image", "--allow-missing-glyphs", "--from", "--csv", "--no-header",
                             "--serial", "--copies", "--cut", "--preview", "--pdf", "--list-models", "--list-fonts",
                             "--version"}) {
    // Only a name at the start of an indented line counts, so an option merely mentioned in
    // another's description is not enough.
    const size_t at = help.out.find(std::string("\n  ") + option);
    ASSERT_NE(at, std::string::npos) << option;
    // `at` is the newline, so 3 skips it and the two spaces, and the option's length leads to the
    // character after the name. A space or a comma there shows that the name ends, so the line of
    // --pdf-raster cannot pass for that of --pdf.
    EXPECT_TRUE(std::strchr(" ,", help.out[at + 3 + std::strlen(option)]) != nullptr) << option;
  }
}

}  // namespace
