// The "Print a label" page of a running label-printer-app in headless
// Chromium: the form filled and sent as a person does (label_form.py), what
// reaches the device decoded, pictured and read back by tesseract and
// zbarimg; the preview picture following the loaded tape; a design the code
// cannot hold refused on the page with nothing printed; and the page kept
// to the members of a printer's print group.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/sheet_png.h"
#include "imaging/tapes.h"
#include "printerapp/design_document.h"
#include "printerapp/media_names.h"
#include "printerapp/png_reader.h"
#include "tests/label_reading.h"
#include "tests/loopback_client.h"
#include "tests/printer_app_server.h"
#include "tests/private_logins.h"
#include "tests/stream_decode.h"
#include "tests/testutil.h"

namespace {

using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;
const std::string kLabelForm = LABEL_FORM_SCRIPT;
const std::string kShots = LABEL_WEB_SCREENSHOT_DIR;
constexpr char kChromium[] = "/usr/bin/chromium";
constexpr char kPython[] = "/usr/bin/python3";

// The body of an HTTP answer; "" when there is none.
std::string Body(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? "" : answer.substr(end + 4);
}

std::string Get(const std::string& source, int port, const std::string& path) {
  return testutil::HttpFrom(source, port, "GET " + path + " HTTP/1.0\r\nHost: localhost\r\n\r\n");
}

// Rows of the preview's first column on the tape's colour: the printable
// dots, kDefaultScale rows each (the column is the label's blank margin).
int TapeRows(const std::string& png) {
  const printerapp::PngImage image = printerapp::ReadPngBuffer(png.data(), png.size(), printerapp::PngPixels::kGrey);
  EXPECT_EQ(image.status, printerapp::PngStatus::kOk) << image.message;
  if (image.status != printerapp::PngStatus::kOk) return -1;
  int rows = 0;
  for (uint32_t y = 0; y < image.height; ++y) rows += image.pixels.get()[static_cast<size_t>(y) * image.width] == 255;
  return rows;
}

class PrinterAppLabelPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::access(kChromium, X_OK), 0) << kChromium << " is missing (scripts/deps.sh installs chromium)";
    testutil::MakeDirs(kShots);
  }

  // The form filled with `fields` and sent with Print by Chromium; the
  // screenshot of the page with its preview goes to `shot`.
  testutil::RunResult UseForm(const PrinterAppServer& server, const std::string& shot,
                              const std::vector<std::string>& fields) {
    std::vector<std::string> argv = {"python3", kLabelForm, kChromium, profile_ / ("p" + std::to_string(++runs_)),
                                     "http://localhost:" + std::to_string(server.port()) + "/tape/label", shot};
    argv.insert(argv.end(), fields.begin(), fields.end());
    return testutil::RunProgram(kPython, argv);
  }

  testutil::TempDir profile_;
  int runs_ = 0;
};

// Two lines and a QR code typed into the form of a server started as the
// service is (logins checked): the preview loads as the user types, Print
// sends the job, and the label the device gets reads back as typed.
TEST_F(PrinterAppLabelPage, PrintsWhatTheFormHolds) {
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start()) << server.error();
  ASSERT_TRUE(server.AddPrinter("tape", "lw4100dx")) << server.error();
  const std::string url = "https://example.org/p17";
  const std::string shot = kShots + "/label-page.png";
  ::unlink(shot.c_str());
  const testutil::RunResult r =
      UseForm(server, shot, {"text=PORT 17\nrack 3", "code=qr", "data=" + url, "copies=2"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The 12 mm tape's picture: 128 dots of 4 pixels across the head.
  EXPECT_NE(r.out.find("preview "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("x512\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("The label is printing (job "), std::string::npos) << r.out;
  EXPECT_EQ(testutil::ReadFile(shot).substr(1, 3), "PNG");

  const PrinterAppServer::JobEnd end = server.WaitForJob("tape", 1);
  ASSERT_EQ(end.state, IPP_JSTATE_COMPLETED) << end.message;
  const labelimaging::DecodedStream decoded = testutil::Decode(testutil::ReadFile(server.DevicePath("tape")));
  ASSERT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
  ASSERT_EQ(decoded.sheets.size(), 2u);  // the copies
  const testutil::TempDir pictures;
  const std::string label = pictures / "label.png";
  ASSERT_TRUE(testutil::WriteSheetPng(decoded.sheets[0], 4, label));
  EXPECT_EQ(testutil::ZbarRead(label), url);
  const std::string text = testutil::OcrText(label, 2);
  EXPECT_NE(text.find("PORT 17"), std::string::npos) << text;
  EXPECT_NE(text.find("rack 3"), std::string::npos) << text;
  // The preview is the printed sheet's picture, byte for byte.
  const std::string preview = Body(Get("127.0.0.1", server.port(),
                                       "/tape/label.png?text=PORT%2017%0Arack%203&code=qr&data=" +
                                           std::string("https%3A%2F%2Fexample.org%2Fp17")));
  std::string sheet_png;
  ASSERT_EQ(labelimaging::EncodePng(decoded.sheets[0], {}, &sheet_png), labelimaging::PictureError::kNone);
  EXPECT_TRUE(preview == sheet_png) << "the preview differs from the printed sheet's picture";
}

// The preview's picture is of the loaded tape: its printable band is the
// tape's dots, and another tape loaded gives another band.
TEST_F(PrinterAppLabelPage, PreviewFollowsTheLoadedTape) {
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("tape", "lw4100dx")) << server.error();
  for (const char* item : {"tzS24mm", "tzS6mm", "tzS12mm"}) {
    SCOPED_TRACE(item);
    const std::optional<printerapp::MediaSize> size = printerapp::MediaSizeOf(item);
    ASSERT_TRUE(size.has_value());
    const testutil::RunResult modify = server.Run({"modify", "-d", "tape", "-o", "media-ready=" + size->pwg_name});
    ASSERT_EQ(modify.status, 0) << modify.out << modify.err;
    const std::string answer = Get("127.0.0.1", server.port(), "/tape/label.png?text=A1&code=none&data=");
    ASSERT_TRUE(answer.starts_with("HTTP/1.1 200") || answer.starts_with("HTTP/1.0 200")) << answer.substr(0, 300);
    EXPECT_NE(answer.find("Content-Type: image/png"), std::string::npos);
    const labelimaging::Tape* tape = labelimaging::FindTape(item);
    ASSERT_NE(tape, nullptr);
    EXPECT_EQ(TapeRows(Body(answer)), tape->printable_dots * labelimaging::kDefaultScale);
  }
  // The page's script sends the fields in a POST's body, past the 1023
  // bytes PAPPL takes of a URI: 30 lines of 40 characters.
  std::string body = "code=none&data=&text=";
  for (int line = 0; line < 30; ++line) body += std::string(40, 'A' + line % 26) + "%0A";
  const std::string answer = testutil::HttpFrom(
      "127.0.0.1", server.port(),
      "POST /tape/label.png HTTP/1.0\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(answer.substr(9, 3), "200") << answer.substr(0, 300);
  EXPECT_EQ(TapeRows(Body(answer)), labelimaging::FindTape("tzS12mm")->printable_dots * labelimaging::kDefaultScale);
}

// EAN-13 with letters, and Korean text no installed font has: the preview
// gives the reason, the page shows it after Print, and nothing is printed.
TEST_F(PrinterAppLabelPage, DesignsThatCannotPrintAreShownNotPrinted) {
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("tape", "lw4100dx")) << server.error();
  const struct {
    std::vector<std::string> fields;
    std::string shot, reason;
  } cases[] = {
      {{"text=SHELF", "code=ean13", "data=ABC123"}, "label-page-error.png", "The code cannot hold this data: "},
      {{"text=Seoul \xec\x84\x9c\xec\x9a\xb8", "code=none", "data="}, "label-page-glyphs.png",
       "The text cannot be printed: no glyph for \"\xec\x84\x9c\xec\x9a\xb8\" (U+C11C U+C6B8) in the font "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const testutil::RunResult r = UseForm(server, kShots + "/" + c.shot, c.fields);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with("reason " + c.reason)) << r.out;
    const size_t page = r.out.find("page:\n");
    ASSERT_NE(page, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.reason, page), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("The label is printing"), std::string::npos) << r.out;
  }
  // No job at all: job 1 is unknown.
  EXPECT_EQ(server.JobState("tape", 1).state, 0);
  EXPECT_EQ(testutil::ReadFile(server.DevicePath("tape")), "");
}

// A design sent over IPP is drawn at print time like the page's: one the
// filter cannot read or draw fails its job with the reason, and nothing
// reaches the device.
TEST_F(PrinterAppLabelPage, DesignsThatCannotPrintFailTheirJobs) {
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("tape", "lw4100dx")) << server.error();
  const struct {
    const char* document;
    const char* reason;
    const char* message;
  } cases[] = {
      {"%PDF-1.4\n", "document-format-error", "The document is no label design."},
      {"labelprint-design 1\nline A1\ncode qr\n", "document-format-error", "The label design is damaged."},
      {"labelprint-design 1\ncode ean13\ndata ABC\n", "document-unprintable-error", "The code cannot hold this data: "},
      {"labelprint-design 1\n", "document-unprintable-error", "The label is empty"},
      {"labelprint-design 1\nline    \nline  \n", "document-unprintable-error", "The label is empty"},
      {"labelprint-design 1\nline \xec\x84\x9c\xec\x9a\xb8\n", "document-unprintable-error",
       "The text cannot be printed: no glyph for "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    const int job = server.PrintBytes("tape", printerapp::kDesignFormat, c.document);
    ASSERT_GT(job, 0) << server.error();
    const PrinterAppServer::JobEnd end = server.WaitForJob("tape", job);
    EXPECT_EQ(end.state, IPP_JSTATE_ABORTED);
    EXPECT_NE(std::find(end.reasons.begin(), end.reasons.end(), c.reason), end.reasons.end())
        << testing::PrintToString(end.reasons);
    EXPECT_TRUE(end.message.starts_with(c.message)) << end.message;
  }
  EXPECT_EQ(testutil::ReadFile(server.DevicePath("tape")), "");
}

// The HTTP request's Authorization line of a login, "" for none.
std::string LoginLine(const std::string& login) {
  if (login.empty()) return "";
  char encoded[256];
  httpEncode64_2(encoded, sizeof encoded, login.data(), static_cast<int>(login.size()));
  return std::string("Authorization: Basic ") + encoded + "\r\n";
}

std::string Post(const std::string& source, int port, const std::string& login, const std::string& form) {
  return testutil::HttpFrom(source, port,
                            "POST /tape/label HTTP/1.0\r\nHost: localhost\r\n" + LoginLine(login) +
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                std::to_string(form.size()) + "\r\n\r\n" + form);
}

std::string GetAs(const std::string& source, int port, const std::string& login, const std::string& path) {
  return testutil::HttpFrom(source, port,
                            "GET " + path + " HTTP/1.0\r\nHost: localhost\r\n" + LoginLine(login) + "\r\n");
}

std::string Status(const std::string& answer) { return answer.size() > 12 ? answer.substr(9, 3) : answer; }

// Anyone who may print may use the page, from any address, without a
// login. On a printer with a print group (users, group and passwords of
// the test's own through pam_wrapper and nss_wrapper) a member logs in and
// prints there as over IPP; a client without a login is asked for one, a
// user outside the group is refused, and neither prints.
TEST_F(PrinterAppLabelPage, PrintGroupKeepsThePage) {
  const testutil::PrivateLogins logins("labelprinting", {{"alice", "pw-alice", true}, {"bob", "pw-bob", false}});
  ASSERT_EQ(logins.missing(), "") << "scripts/deps.sh installs libpam-wrapper and libnss-wrapper";
  PrinterAppServer server(kApp);
  for (const std::string& variable : logins.Environment()) server.AddEnv(variable);
  const std::vector<std::string> options = {"-o", "auth-service=" + logins.service()};
  ASSERT_TRUE(server.Start(options)) << server.error();
  ASSERT_TRUE(server.AddPrinter("tape", "lw4100dx")) << server.error();
  const std::string preview = "/tape/label.png?text=A1&code=none&data=";
  for (const std::string& path : {std::string("/tape/label"), preview}) {
    EXPECT_EQ(Status(GetAs("127.0.0.2", server.port(), "", path)), "200") << path;
  }
  // The print group set as the server keeps it: in its state file.
  ASSERT_EQ(server.Shutdown(), 0);
  std::string state = testutil::ReadFile(server.state_path());
  const size_t printer = state.find("<Printer ");
  ASSERT_NE(printer, std::string::npos) << state;
  state.insert(state.find('\n', printer) + 1, "PrintGroup " + logins.group() + "\n");
  testutil::WriteFile(server.state_path(), state);
  ASSERT_TRUE(server.Start(options)) << server.error();

  const std::string form = "session=x&text=A1&code=none&data=&copies=1&action=Print";
  const struct {
    std::string login;
    const char* status;
  } refused[] = {{"", "401"}, {"bob:pw-bob", "403"}, {"alice:wrong", "401"}};
  for (const auto& who : refused) {
    for (const char* source : {"127.0.0.1", "127.0.0.2"}) {
      SCOPED_TRACE(std::string(source) + " login \"" + who.login + "\"");
      const std::string answers[] = {GetAs(source, server.port(), who.login, "/tape/label"),
                                     GetAs(source, server.port(), who.login, preview),
                                     Post(source, server.port(), who.login, form)};
      for (const std::string& answer : answers) {
        EXPECT_EQ(Status(answer), who.status) << answer.substr(0, 300);
        EXPECT_EQ(answer.find("Print a label"), std::string::npos);
      }
      ipp_t* print = ippNewRequest(IPP_OP_PRINT_JOB);
      ippAddString(print, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, server.PrinterUri("tape").c_str());
      ippAddString(print, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                   "application/vnd.tape-label-commands");
      EXPECT_EQ(testutil::IppFrom(source, server.port(), "/ipp/print/tape", print, "x", who.login).http_status,
                std::stoi(who.status));
      ippDelete(print);
    }
  }
  EXPECT_EQ(testutil::ReadFile(server.DevicePath("tape")), "");

  // A member's login: the page, its session, and the label printed.
  const std::string page = GetAs("127.0.0.2", server.port(), "alice:pw-alice", "/tape/label");
  ASSERT_EQ(Status(page), "200") << page.substr(0, 300);
  const size_t token_at = page.find("name=\"session\" value=\"");
  ASSERT_NE(token_at, std::string::npos);
  const std::string token = page.substr(token_at + 22, page.find('"', token_at + 22) - token_at - 22);
  const std::string printed = Post("127.0.0.2", server.port(), "alice:pw-alice",
                                   "session=" + token + "&text=A1&code=none&data=&copies=1&action=Print");
  ASSERT_NE(printed.find("The label is printing (job 1)."), std::string::npos) << printed.substr(0, 2000);
  const PrinterAppServer::JobEnd end = server.WaitForJob("tape", 1);
  EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << end.message;
  const labelimaging::DecodedStream decoded = testutil::Decode(testutil::ReadFile(server.DevicePath("tape")));
  EXPECT_TRUE(decoded.ok()) << labelimaging::FormatDecodeError(decoded.error);
  EXPECT_EQ(decoded.sheets.size(), 1u);
}

}  // namespace
