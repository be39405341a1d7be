// The "Print a label" page's layout choices in headless Chromium
// (label_form.py): font, size, alignment, length, frame, white on black,
// code text and cut chosen as a person chooses them, the label the device
// gets the one labelprint draws for the same command-line options (the
// shared design library, reached through two front ends), its code scanned
// by zbarimg; the page's link to the design reloading and printing it
// again; the font list being the families fontconfig's fc-list names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/label_imaging.h"
#include "tests/label_reading.h"
#include "tests/loopback_client.h"
#include "tests/printer_app_server.h"
#include "tests/sheet_band.h"
#include "tests/stream_decode.h"
#include "tests/testutil.h"

namespace {

using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;
const std::string kLabelForm = LABEL_FORM_SCRIPT;
const std::string kShots = LABEL_WEB_SCREENSHOT_DIR;
constexpr char kChromium[] = "/usr/bin/chromium";
constexpr char kPython[] = "/usr/bin/python3";

// The one sheet of a job stream.
labelimaging::Sheet OnlySheet(const std::string& stream) {
  const labelimaging::DecodedStream decoded = testutil::Decode(stream);
  EXPECT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
  EXPECT_EQ(decoded.sheets.size(), 1u);
  return decoded.sheets.empty() ? labelimaging::Sheet{} : decoded.sheets.back();
}

// The value after "NAME " on a line of label_form.py's output.
std::string Reported(const std::string& out, const std::string& name) {
  const size_t at = out.find(name + " ");
  return at == std::string::npos ? "" : out.substr(at + name.size() + 1, out.find('\n', at) - at - name.size() - 1);
}

class PrinterAppLabelChoices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::access(kChromium, X_OK), 0) << kChromium << " is missing (scripts/deps.sh installs chromium)";
    testutil::MakeDirs(kShots);
    ASSERT_TRUE(server_.Start({"-o", "auth-service=none"})) << server_.error();
    ASSERT_TRUE(server_.AddPrinter("tape", "lw4100dx")) << server_.error();
  }

  // The page at `path` used in Chromium: `fields` typed in, a screenshot
  // taken, Print pressed.
  testutil::RunResult UseForm(const std::string& path, const std::string& shot,
                              const std::vector<std::string>& fields) {
    std::vector<std::string> argv = {"python3", kLabelForm, kChromium, profile_ / ("p" + std::to_string(++runs_)),
                                     "http://localhost:" + std::to_string(server_.port()) + path, shot};
    argv.insert(argv.end(), fields.begin(), fields.end());
    return testutil::RunProgram(kPython, argv);
  }

  // The sheet of the job that reached the device, after `before` bytes.
  labelimaging::Sheet Printed(int job, size_t before) {
    const PrinterAppServer::JobEnd end = server_.WaitForJob("tape", job);
    EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << end.message;
    return OnlySheet(testutil::ReadFile(server_.DevicePath("tape")).substr(before));
  }

  PrinterAppServer server_{kApp};
  testutil::TempDir profile_;
  int runs_ = 0;
};

TEST_F(PrinterAppLabelChoices, ChoicesPrintAsLabelprintDrawsThemAndTheLinkReloadsThem) {
  const struct {
    const char* shot;
    std::vector<std::string> fields;
    std::vector<std::string> labelprint;  // the same label on the command line
    bool no_cut, chain;
    std::string scan;  // zbarimg's reading of the printed label, "" for none
  } cases[] = {
      {"label-choices-frame.png",
       {"text=Shelf 9", "font=DejaVu Serif", "align=right", "length=70", "frame=rounded:2", "code=code128",
        "data=SH-9", "codetext=on", "cut=none"},
       {"--font", "DejaVu Serif", "--align", "right", "--length", "70", "--frame", "rounded:2", "--barcode",
        "code128:SH-9", "--code-text", "on", "Shelf 9"},
       true, false, "SH-9"},
      {"label-choices-invert.png",
       {"text=BOX 12\nkeep dry", "size=9", "align=center", "frame=square", "invert=on", "cut=end"},
       {"--size", "9", "--align", "center", "--frame", "square", "--invert", "BOX 12", "keep dry"},
       false, true, ""},
  };
  const testutil::TempDir dir;
  int job = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    size_t before = testutil::ReadFile(server_.DevicePath("tape")).size();
    const testutil::RunResult r = UseForm("/tape/label", kShots + "/" + c.shot, c.fields);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("The label is printing (job " + std::to_string(++job) + ")"), std::string::npos) << r.out;
    const labelimaging::Sheet sheet = Printed(job, before);
    EXPECT_EQ(sheet.settings.no_cut(), c.no_cut);
    EXPECT_EQ(sheet.settings.chain(), c.chain);

    // labelprint draws the same dots for the same choices.
    std::vector<std::string> argv = {"labelprint", "-o", dir / "same.job", "--tape", "tzS12mm"};
    argv.insert(argv.end(), c.labelprint.begin(), c.labelprint.end());
    const testutil::RunResult same = testutil::RunProgram(LABELPRINT_PATH, argv);
    ASSERT_EQ(same.status, 0) << same.err;
    const labelimaging::Sheet drawn = OnlySheet(testutil::ReadFile(dir / "same.job"));
    EXPECT_EQ(sheet.line_count, drawn.line_count);
    EXPECT_TRUE(sheet.bitmap == drawn.bitmap) << "the page's label differs from labelprint's";
    if (!c.scan.empty()) {
      ASSERT_TRUE(testutil::WriteSheetPng(sheet, 4, dir / "printed.png"));
      EXPECT_EQ(testutil::ZbarRead(dir / "printed.png"), c.scan);
    }

    // The page's link to the design: within PAPPL's 1023 bytes, and opened
    // (nothing typed) it shows the design again and prints the same label.
    const std::string link = Reported(r.out, "link");
    ASSERT_TRUE(link.starts_with("/tape/label?text=")) << r.out;
    EXPECT_LE(link.size(), 1023u);
    before = testutil::ReadFile(server_.DevicePath("tape")).size();
    const std::string again_shot = kShots + "/" + std::string(c.shot).insert(std::string(c.shot).size() - 4, "-link");
    const testutil::RunResult again = UseForm(link, again_shot, {});
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(Reported(again.out, "link"), link);
    EXPECT_NE(again.out.find("The label is printing (job " + std::to_string(++job) + ")"), std::string::npos)
        << again.out;
    const labelimaging::Sheet reprinted = Printed(job, before);
    EXPECT_TRUE(reprinted.bitmap == sheet.bitmap) << "the link printed another label";
  }
}

// A design whose link would pass PAPPL's URI limit gets no link but its
// reason; the form still prints it.
TEST_F(PrinterAppLabelChoices, ADesignTooLongForALinkSaysSo) {
  // 120 characters of 3 bytes each, 9 once encoded: 1080 bytes of query.
  std::string text;
  for (int i = 0; i < 60; ++i) text += "東京";
  const testutil::RunResult r =
      UseForm("/tape/label", kShots + "/label-choices-long.png", {"text=" + text, "size=6", "copies=1"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Reported(r.out, "link"), "none The design is too long for a link.") << r.out;
  EXPECT_NE(r.out.find("The label is printing (job 1)"), std::string::npos) << r.out;
}

// The font choices are the families fontconfig has (fc-list), each once.
TEST_F(PrinterAppLabelChoices, FontListIsTheInstalledFamilies) {
  const std::string page = testutil::HttpFrom("127.0.0.1", server_.port(),
                                              "GET /tape/label HTTP/1.0\r\nHost: localhost\r\n\r\n");
  const size_t select = page.find("<select name=\"font\"");
  ASSERT_NE(select, std::string::npos) << page.substr(0, 500);
  const std::string fonts = page.substr(select, page.find("</select>", select) - select);
  const testutil::RunResult listed = testutil::RunProgram("/usr/bin/fc-list", {"fc-list", ":", "family"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::istringstream lines(listed.out);
  std::set<std::string> families;
  for (std::string line; std::getline(lines, line);) families.insert(line.substr(0, line.find(',')));
  ASSERT_GT(families.size(), 3u);
  for (const std::string& family : families) {
    const std::string option = "<option value=\"" + family + "\"";
    const size_t at = fonts.find(option);
    EXPECT_NE(at, std::string::npos) << family;
    EXPECT_EQ(fonts.find(option, at + 1), std::string::npos) << family << " twice";
  }
  EXPECT_NE(fonts.find("<option value=\"DejaVu Sans\" selected>"), std::string::npos);
}

}  // namespace
