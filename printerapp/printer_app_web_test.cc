// label-printer-app's web pages in headless Chromium against a running
// server: the printer, media and printing defaults pages rendered and
// saved as screenshots (kept in the build tree to be looked at), the loaded
// tape and the settings in words, their text as Chromium's DOM has it, the
// media and printing defaults forms used by Chromium itself through the
// DevTools protocol (printerapp/web_form.py) and their effect read back
// over IPP; and a change of settings from another address refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "imaging/model_table.h"
#include "printerapp/media_names.h"
#include "printerapp/tape_names.h"
#include "tests/loopback_client.h"
#include "tests/printer_app_server.h"
#include "tests/sleep_ms.h"
#include "tests/testutil.h"

namespace {

using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;
const std::string kWebForm = LABEL_WEB_FORM_SCRIPT;
const std::string kShots = LABEL_WEB_SCREENSHOT_DIR;
const std::string kIcons = LABEL_ICON_DIR;
constexpr char kChromium[] = "/usr/bin/chromium";
constexpr char kPython[] = "/usr/bin/python3";
constexpr int kWidth = 1000;
constexpr int kHeight = 1400;

// Chromium as root in a container: no sandbox, no GPU, nothing fetched
// from the network, a fresh profile every time.
std::vector<std::string> ChromiumArgs(const std::string& profile) {
  return {"chromium",
          "--headless",
          "--no-sandbox",
          "--disable-gpu",
          "--disable-quic",
          "--no-first-run",
          "--disable-background-networking",
          "--disable-component-update",
          "--disable-sync",
          "--user-data-dir=" + profile};
}

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
         static_cast<uint8_t>(bytes[at + 3]);
}

class PrinterAppWeb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::access(kChromium, X_OK), 0) << kChromium << " is missing (scripts/deps.sh installs chromium)";
    testutil::MakeDirs(kShots);
  }

  testutil::RunResult Chromium(const std::vector<std::string>& args) {
    std::vector<std::string> argv = ChromiumArgs(profile_ / ("p" + std::to_string(++runs_)));
    argv.insert(argv.end(), args.begin(), args.end());
    return testutil::RunProgram(kChromium, argv);
  }

  testutil::TempDir profile_;
  int runs_ = 0;
};

// Each page rendered by Chromium, saved as a screenshot of the window's
// size, and showing what it is for: the loaded tape and the printing
// defaults in words (PAPPL's pages read them from the app's strings), not
// as attribute names and keywords.
TEST_F(PrinterAppWeb, PagesShowStatusMediaAndDefaultsInWords) {
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("tape", "lw4100dx")) << server.error();
  const std::string loaded = server.PrinterAttribute("tape", "media-ready");
  ASSERT_FALSE(loaded.empty());
  const std::string base = "http://localhost:" + std::to_string(server.port()) + "/tape";
  // The loaded tape in words, from the tables (the lw4100dx's default tape).
  const labelimaging::ModelSpec* model = labelimaging::FindModel("lw4100dx");
  ASSERT_NE(model, nullptr);
  const std::optional<std::string> item = printerapp::ItemOfMedia(*model, loaded, 0, false);
  ASSERT_TRUE(item.has_value()) << loaded;
  const std::string tape_name = printerapp::TapeName(*labelimaging::FindMediaSpec(*item));
  // A negative default keeps its sign in the form.
  const testutil::RunResult modify = server.Run({"modify", "-d", "tape", "-o", "label-brightness-default=-20"});
  ASSERT_EQ(modify.status, 0) << modify.out << modify.err;

  struct Page {
    const char* file;
    const char* path;
    std::vector<std::string> shows;
    std::vector<std::string> never;  // attribute names and keywords as the words
  };
  // Sizes are named by what they are, in millimetres: never by inches
  // (3.5 mm tape as 0.137795"), nor a tape and a tube of one width alike.
  const std::vector<std::string> kSizeNames = {"3.5 mm tape", "6 mm tape", "6 mm heat-shrink tube",
                                               "24 mm heat-shrink tube", "21 × 45 mm label"};
  const Page pages[] = {
      {"printer.png", "", {"Status", "Idle", "Vantrel LW-4100DX", "Media", "Printing Defaults", "Print Test Page"}, {}},
      {"media.png",
       "/media",
       {"Media", "value=\"" + loaded + "\" selected=\"\">" + tape_name + "<", ">Continuous labels<", "Save Changes",
        kSizeNames[0], kSizeNames[1], kSizeNames[2], kSizeNames[3], kSizeNames[4]},
       {">Labels Continuous<", "0.137795", "6 x 50mm", "21 x 45mm"}},
      {"printing.png",
       "/printing",
       {"Printing Defaults", tape_name + " (Continuous labels)", "<th>Halftone method:</th>", ">Error diffusion<",
        ">Ordered dither<", "<th>Brightness (-50 to 50, higher is lighter):</th>", "value=\"-20\"",
        "<th>Contrast (-50 to 50):</th>", "<th>Margin (mm, 0 to 254):</th>", "<th>Mirror image:</th>",
        "<th>Trim tape:</th>", "<th>Cutting:</th>", "selected=\"\">Never (tear off)<", ">After each label<",
        ">After the job<", "Save Changes"},
       {"<th>halftone-method:", "<th>label-margin:", ">Error Diffusion<", "label-mode-configured:", ">Tear Off<"}},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.file);
    const std::string shot = kShots + "/" + page.file;
    ::unlink(shot.c_str());
    const testutil::RunResult r = Chromium({"--screenshot=" + shot, "--window-size=" + std::to_string(kWidth) + "," +
                                                                          std::to_string(kHeight),
                                            base + page.path});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string png = testutil::ReadFile(shot);
    ASSERT_GT(png.size(), 24u) << r.err;
    EXPECT_BYTES_EQ(testutil::Hex("89 50 4E 47 0D 0A 1A 0A"), png.substr(0, 8));
    EXPECT_EQ(BigEndian32(png, 16), static_cast<uint32_t>(kWidth));
    EXPECT_EQ(BigEndian32(png, 20), static_cast<uint32_t>(kHeight));
    // The same page as Chromium's DOM has it.
    const testutil::RunResult dom = Chromium({"--dump-dom", base + page.path});
    ASSERT_EQ(dom.status, 0) << dom.err;
    for (const std::string& text : page.shows) EXPECT_NE(dom.out.find(text), std::string::npos) << text;
    for (const std::string& text : page.never) EXPECT_EQ(dom.out.find(text), std::string::npos) << text;
  }
}

// The printer's icon is the app's own tape printer, not PAPPL's.
TEST_F(PrinterAppWeb, IconIsTheAppsOwn) {
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("tape", "lw4100dx")) << server.error();
  const std::string answer =
      testutil::HttpFrom("127.0.0.1", server.port(), "GET /tape/icon-md.png HTTP/1.0\r\nHost: localhost\r\n\r\n");
  const size_t body = answer.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos) << answer.substr(0, 200);
  EXPECT_BYTES_EQ(testutil::ReadFile(kIcons + "/icon-128.png"), answer.substr(body + 4));
}

// Chromium loads another tape with the media form; IPP then reports it
// as media-ready, and the state keeps it.
TEST_F(PrinterAppWeb, MediaFormChangesTheLoadedTape) {
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("tape", "lw4100dx")) << server.error();
  const std::optional<printerapp::MediaSize> tape24 = printerapp::MediaSizeOf("tzS24mm");
  ASSERT_TRUE(tape24.has_value());
  const std::string before = server.PrinterAttribute("tape", "media-ready");
  ASSERT_NE(before, tape24->pwg_name);

  const std::string shot = kShots + "/media-changed.png";
  const testutil::RunResult r = testutil::RunProgram(
      kPython, {"python3", kWebForm, kChromium, profile_ / "form",
                "http://localhost:" + std::to_string(server.port()) + "/tape/media", "ready0-size", tape24->pwg_name,
                shot});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Changes saved."), std::string::npos) << r.out;
  EXPECT_EQ(server.PrinterAttribute("tape", "media-ready"), tape24->pwg_name);
  EXPECT_NE(server.PrinterAttribute("tape", "media-col-ready").find("x-dimension=" + std::to_string(tape24->width)),
            std::string::npos);
  // The sizes' published margins follow the tape (after PAPPL's next save
  // of the state).
  std::string margin;
  for (int wait = 0; wait < 100 && margin != std::to_string(tape24->margin); ++wait) {
    margin = server.PrinterAttribute("tape", "media-left-margin-supported");
    if (margin != std::to_string(tape24->margin)) testutil::SleepMs(100);
  }
  EXPECT_EQ(margin, std::to_string(tape24->margin));
  EXPECT_EQ(server.PrinterAttribute("tape", "printer-supply-description"), "24 mm tape");
  EXPECT_EQ(testutil::ReadFile(shot).substr(1, 3), "PNG");
}

// Chromium chooses another halftone method in words on the Printing
// Defaults page; IPP then reports its keyword.
TEST_F(PrinterAppWeb, DefaultsFormChangesTheHalftone) {
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start({"-o", "auth-service=none"})) << server.error();
  ASSERT_TRUE(server.AddPrinter("tape", "lw4100dx")) << server.error();
  ASSERT_EQ(server.PrinterAttribute("tape", "halftone-method-default"), "error-diffusion");

  const std::string shot = kShots + "/printing-changed.png";
  const testutil::RunResult r = testutil::RunProgram(
      kPython, {"python3", kWebForm, kChromium, profile_ / "form",
                "http://localhost:" + std::to_string(server.port()) + "/tape/printing", "halftone-method",
                "ordered-dither", shot});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Changes saved."), std::string::npos) << r.out;
  EXPECT_EQ(server.PrinterAttribute("tape", "halftone-method-default"), "ordered-dither");
  EXPECT_EQ(testutil::ReadFile(shot).substr(1, 3), "PNG");
}

// With the unit's default authentication, a settings change from another
// address of this machine (127.0.0.2, as another computer would send it)
// is asked for a login, and the loaded tape stays.
TEST_F(PrinterAppWeb, ChangeFromAnotherAddressIsRefused) {
  PrinterAppServer server(kApp);
  ASSERT_TRUE(server.Start()) << server.error();
  ASSERT_TRUE(server.AddPrinter("tape", "lw4100dx")) << server.error();
  const std::string before = server.PrinterAttribute("tape", "media-ready");
  const std::optional<printerapp::MediaSize> tape6 = printerapp::MediaSizeOf("tzS6mm");
  ASSERT_TRUE(tape6.has_value());

  const std::string body = "ready0-size=" + tape6->pwg_name + "&ready0-type=labels-continuous";
  const std::string answers[] = {
      testutil::HttpFrom("127.0.0.2", server.port(), "GET /tape/media HTTP/1.0\r\nHost: localhost\r\n\r\n"),
      testutil::HttpFrom("127.0.0.2", server.port(),
                         "POST /tape/media HTTP/1.0\r\nHost: localhost"
                         "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body),
  };
  for (const std::string& answer : answers) {
    ASSERT_TRUE(answer.starts_with("HTTP/1.")) << answer;
    EXPECT_EQ(answer.substr(9, 3), "401") << answer.substr(0, 400);
    EXPECT_EQ(answer.find("Changes saved"), std::string::npos);
  }
  EXPECT_EQ(server.PrinterAttribute("tape", "media-ready"), before);
}

}  // namespace
