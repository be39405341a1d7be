// label-printer-app as IPP clients see it, checked with CUPS's ipptool:
// CUPS's own IPP Everywhere and IPP/2.0 test files (which include the
// IPP/1.1 one) against a running server, and our label_attributes.test for
// every model's tapes and settings.
//
// Debian ships the .test files without the documents they print, so they
// are copied into a private directory and the documents are made there with
// Ghostscript: real PDF, PostScript and JPEG files, and real PWG rasters at
// 180 and 360 dpi in the two raster types the printer takes. The rasters at other
// resolutions and of colour types only have to be readable (ipptool opens
// every FILE while reading the test file); their tests are skipped because
// the printer does not offer those resolutions and types, which the test
// checks too.
//
// A few checks fail because of what PAPPL 1.3.1 itself does or lacks.
// They are in kPapplFailures with the reason and the exact EXPECTED lines
// they may fail with; each must still fail, and with nothing else, so a
// new failure of the printer application or a fixed PAPPL shows up here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/model_table.h"
#include "printerapp/media_names.h"
#include "tests/cups_scheduler.h"
#include "tests/find_on_path.h"
#include "tests/printer_app_server.h"
#include "tests/sleep_ms.h"
#include "tests/testutil.h"

namespace {

namespace fs = std::filesystem;
using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;
const std::string kCupsTests = "/usr/share/cups/ipptool";
const std::string kLabelTest = LABEL_ATTRIBUTES_TEST;

// A check that fails because of PAPPL 1.3.1, not because of the printer
// application, and the only EXPECTED lines it may fail with.
struct KnownFailure {
  const char* name;  // as ipptool -t prints it (cut at 68 characters)
  const char* reason;
  std::vector<std::string> allowed;  // EXPECTED lines, up to the first blank
};

const std::vector<KnownFailure> kPapplFailures = {
    {"PWG 5100.14 section 5.1/5.2 - Required Operations and Attributes",
     "PAPPL 1.3.1 has no preferred-attributes-supported, overrides-supported and print-rendering-intent "
     "attributes, and gives pwg-raster-document-sheet-back only to duplex printers",
     {"preferred-attributes-supported", "overrides-supported", "print-rendering-intent-default",
      "print-rendering-intent-supported", "pwg-raster-document-sheet-back"}},
    {"RFC 8011 section 4.2.5: Get-Printer-Attributes Operation (default)",
     "PAPPL 1.3.1 lists uri-security-supported none and tls but only one printer-uri-supported and "
     "uri-authentication-supported value",
     {"printer-uri-supported", "uri-security-supported"}},
    {"Print-Job with job-hold-until",
     "PAPPL 1.3.1 answers a Print-Job that holds the job without job-state-reasons", {"job-state-reasons"}},
};

struct TestResult {
  std::string name;
  std::string verdict;  // PASS, FAIL, SKIP, or the repeat count of a loop
  std::vector<std::string> expected;  // the failed EXPECTED lines, up to the first blank
  std::string detail;
};

// The results of `ipptool -t`: "    NAME   [PASS]" lines, each followed by
// its indented details.
std::vector<TestResult> ParseResults(const std::string& out) {
  std::vector<TestResult> results;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("    ") && !line.starts_with("     ") && line.ends_with("]")) {
      const size_t open = line.rfind('[');
      TestResult r;
      r.verdict = line.substr(open + 1, line.size() - open - 2);
      r.name = line.substr(4, open - 4);
      r.name.erase(r.name.find_last_not_of(' ') + 1);
      results.push_back(std::move(r));
    } else if (!results.empty() && line.starts_with("        ")) {
      results.back().detail += line + "\n";
      const size_t at = line.find("EXPECTED: ");
      if (at != std::string::npos) {
        std::string what = line.substr(at + 10);
        results.back().expected.push_back(what.substr(0, what.find(' ')));
      }
    }
  }
  return results;
}

// --- the documents of CUPS's test files ------------------------------------------

const std::string kPage =
    "/Helvetica findfont 48 scalefont setfont\n"
    "72 600 moveto (IPP test page) show\n"
    "72 72 moveto 200 200 rlineto 10 setlinewidth stroke\n"
    "showpage\n";

bool Gs(const std::vector<std::string>& args, std::string* error) {
  std::vector<std::string> argv = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"};
  argv.insert(argv.end(), args.begin(), args.end());
  const testutil::RunResult r = testutil::RunProgram("/usr/bin/gs", argv);
  if (r.status != 0) *error += "gs failed: " + r.err + "\n";
  return r.status == 0;
}

// Every file the test files name, made under `dir`. Gives "" or what went wrong.
std::string MakeDocuments(const std::string& dir, const std::vector<std::string>& test_files) {
  std::string error;
  const std::string page = dir + "/page.ps";
  testutil::WriteFile(page, kPage);
  for (const char* paper : {"a4", "letter"}) {
    const std::string base = dir + "/document-" + paper;
    Gs({"-sPAPERSIZE=" + std::string(paper), "-sDEVICE=pdfwrite", "-sOutputFile=" + base + ".pdf", page, page},
       &error);
    Gs({"-sPAPERSIZE=" + std::string(paper), "-sDEVICE=ps2write", "-sOutputFile=" + base + ".ps", page, page},
       &error);
  }
  Gs({"-g400x300", "-sDEVICE=jpeg", "-sOutputFile=" + dir + "/color.jpg", page}, &error);
  Gs({"-g400x300", "-sDEVICE=jpeggray", "-sOutputFile=" + dir + "/gray.jpg", page}, &error);
  // The raster types the printer takes, as Ghostscript's PWG raster device
  // writes them: colour space 3 is black, 18 sGray.
  struct RasterType {
    const char* name;
    const char* color_space;
    const char* bits;
  };
  const RasterType kTypes[] = {{"black-1", "3", "1"}, {"sgray-8", "18", "8"}};
  struct Document {
    const char* name;
    const char* size;
    int pages;
  };
  const Document kDocuments[] = {{"onepage-a4", "-sPAPERSIZE=a4", 1},   {"onepage-letter", "-sPAPERSIZE=letter", 1},
                                 {"document-a4", "-sPAPERSIZE=a4", 2},  {"document-letter", "-sPAPERSIZE=letter", 2},
                                 {"color.jpg-4x6", "-g720x1080", 1},    {"gray.jpg-4x6", "-g720x1080", 1}};
  // 360 dpi for the models that print at it too.
  for (const std::string dpi : {"180", "360"}) {
    for (const RasterType& type : kTypes) {
      const std::string sub = dir + "/pwg-raster-samples-" + dpi + "dpi/" + type.name;
      testutil::MakeDirs(sub);
      for (const Document& doc : kDocuments) {
        std::vector<std::string> args = {"-r" + dpi,
                                         doc.size,
                                         "-sDEVICE=pwgraster",
                                         "-dcupsColorSpace=" + std::string(type.color_space),
                                         "-dcupsBitsPerColor=" + std::string(type.bits),
                                         "-sOutputFile=" + sub + "/" + doc.name + "-" + type.name + "-" + dpi + "dpi.pwg"};
        for (int p = 0; p < doc.pages; ++p) args.push_back(page);
        Gs(args, &error);
      }
    }
  }
  // The rest only has to be readable.
  for (const std::string& test_file : test_files) {
    std::istringstream in(testutil::ReadFile(test_file));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string keyword, name;
      words >> keyword >> name;
      if (keyword != "FILE" || name.starts_with("$") || testutil::FileExists(dir + "/" + name)) continue;
      if (!name.starts_with("pwg-raster-samples-")) {
        error += "no document made for " + name + "\n";
        continue;
      }
      testutil::MakeDirs(fs::path(dir + "/" + name).parent_path().string());
      testutil::WriteFile(dir + "/" + name, "");
    }
  }
  return error;
}

// --- the fixture -------------------------------------------------------------------

class PrinterAppIpp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testutil::FindOnPath("ipptool").empty()) GTEST_SKIP() << "ipptool (cups-ipp-utils) is not installed";
    server_ = std::make_unique<PrinterAppServer>(kApp);
    // Printing over TCP needs no account: PAPPL 1.3.1 asks every TCP
    // client for one when an authentication service is set.
    ASSERT_TRUE(server_->Start({"-o", "auth-service=none"})) << server_->error();
  }

  testutil::RunResult IppTool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"ipptool"};
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::RunOptions options;
    options.cwd = work_.path();
    return testutil::RunProgram(testutil::FindOnPath("ipptool"), argv, options);
  }

  std::unique_ptr<PrinterAppServer> server_;
  testutil::TempDir work_;
};

// Runs a file of CUPS's with its documents; every test passes, is skipped
// for a resolution or raster type the printer lacks, or is a known failure
// of PAPPL's that still fails the known way.
TEST_F(PrinterAppIpp, CupsEverywhereAndIpp20Files) {
  ASSERT_TRUE(server_->AddPrinter("tape", "lw4100dx")) << server_->error();
  std::vector<std::string> copies;
  for (const char* name : {"ipp-1.1.test", "ipp-2.0.test", "ipp-everywhere.test"}) {
    fs::copy_file(kCupsTests + "/" + name, work_ / name);
    copies.push_back(work_ / name);
  }
  ASSERT_EQ(MakeDocuments(work_.path(), copies), "");

  for (const char* file : {"ipp-everywhere.test", "ipp-2.0.test"}) {
    SCOPED_TRACE(file);
    const testutil::RunResult r =
        IppTool({"-t", "-I", "-T", "60", "-f", "document-a4.pdf", server_->PrinterUri("tape"), file});
    const std::string log = r.out + r.err;
    EXPECT_EQ(r.err.find("cannot be read"), std::string::npos) << r.err;
    const std::vector<TestResult> results = ParseResults(r.out);
    ASSERT_GT(results.size(), 40u) << log;
    std::set<std::string> failed_known;
    int printed_180 = 0;
    for (const TestResult& result : results) {
      SCOPED_TRACE(result.name);
      const bool ours_180 = result.name.find("@ 180dpi, black-1") != std::string::npos ||
                            result.name.find("@ 180dpi, sgray-8") != std::string::npos;
      if (result.verdict == "SKIP") {
        // Only what the printer does not offer, and the URI operations.
        EXPECT_FALSE(ours_180) << "skipped";
        continue;
      }
      if (ours_180 && result.verdict == "PASS") ++printed_180;
      if (result.verdict == "PASS" || std::all_of(result.verdict.begin(), result.verdict.end(),
                                                           [](char c) { return c >= '0' && c <= '9'; })) continue;
      const auto known = std::find_if(kPapplFailures.begin(), kPapplFailures.end(),
                                      [&](const KnownFailure& k) { return result.name == k.name; });
      if (known == kPapplFailures.end()) {
        ADD_FAILURE() << "fails: " << result.name << "\n" << result.detail;
        continue;
      }
      failed_known.insert(known->name);
      EXPECT_FALSE(result.expected.empty()) << result.detail;
      for (const std::string& what : result.expected) {
        EXPECT_TRUE(std::find(known->allowed.begin(), known->allowed.end(), what) != known->allowed.end())
            << "fails for more than " << known->reason << ":\n"
            << result.detail;
      }
    }
    // ipp-everywhere.test prints every document at 180 dpi in both types.
    if (std::string(file) == "ipp-everywhere.test") {
      EXPECT_EQ(printed_180, 36) << log;
    }
    for (const KnownFailure& known : kPapplFailures) {
      const bool ran = std::any_of(results.begin(), results.end(),
                                   [&](const TestResult& t) { return t.name == known.name; });
      if (ran) {
        EXPECT_TRUE(failed_known.count(known.name)) << "passes now: " << known.name << " (" << known.reason << ")";
      }
    }
  }
  // The server came through all of it: it still answers over IPP. (Not
  // through the status subcommand: PAPPL 1.3.1's never closes its
  // connection, which LeakSanitizer reports as its exit status.)
  EXPECT_NE(server_->PrinterAttribute("tape", "printer-state"), "") << "the server ended; see " << server_->log_path();
}

// label_attributes.test for a printer of every model; media-supported is
// the model's tapes and tubes, exactly, then the custom range.
TEST_F(PrinterAppIpp, LabelAttributesOfEveryModel) {
  for (const labelimaging::ModelSpec& model : labelimaging::TapeModels()) {
    const std::string code(model.code);
    SCOPED_TRACE(code);
    ASSERT_TRUE(server_->AddPrinter(code, code)) << server_->error();
    const std::vector<printerapp::MediaSize> sizes = printerapp::ModelMedia(model);
    ASSERT_FALSE(sizes.empty());
    std::string loaded = sizes.front().pwg_name;
    std::string expected_media;
    for (const printerapp::MediaSize& size : sizes) {
      if (size.item == labelimaging::kDefaultMedia) loaded = size.pwg_name;
      expected_media += size.pwg_name + ",";
    }
    const testutil::RunResult r = IppTool({"-t", "-d", "LOADED=" + loaded, "-d",
                                           "MAKE_MODEL=" + std::string(labelimaging::kMakerName) + " " +
                                               std::string(model.display_name),
                                           server_->PrinterUri(code), kLabelTest});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string media = server_->PrinterAttribute(code, "media-supported");
    EXPECT_TRUE(media.starts_with(expected_media)) << media << "\nexpected first: " << expected_media;
    EXPECT_EQ(std::count(media.begin(), media.end(), ','), static_cast<long>(sizes.size()) + 1) << media;

    // The numeric ranges and the cutter are the model's.
    const bool cutter = std::find(model.auto_cut.begin(), model.auto_cut.end(), "ON") != model.auto_cut.end();
    struct Want {
      const char* name;
      std::string value;
    };
    const Want wants[] = {
        {"label-brightness-supported",
         std::to_string(labelimaging::kBrightnessRange.min) + "-" + std::to_string(labelimaging::kBrightnessRange.max)},
        {"label-contrast-supported",
         std::to_string(labelimaging::kContrastRange.min) + "-" + std::to_string(labelimaging::kContrastRange.max)},
        {"label-margin-supported",
         std::to_string(labelimaging::kMarginRange.min) + "-" + std::to_string(labelimaging::kMarginRange.max)},
        {"finishings-supported", cutter ? "none,trim" : "none"},
        {"label-mode-supported", cutter ? "cutter,cutter-delayed,tear-off" : "tear-off"},
        {"printer-resolution-supported", printerapp::OffersHighResolution(model) ? "180dpi,360dpi" : "180dpi"},
    };
    for (const Want& want : wants) EXPECT_EQ(server_->PrinterAttribute(code, want.name), want.value) << want.name;
  }
}

// The test file fails when a value is not what it expects: a printer
// whose loaded tape is another one.
TEST_F(PrinterAppIpp, LabelAttributesTestCanFail) {
  ASSERT_TRUE(server_->AddPrinter("tape", "lw4100dx")) << server_->error();
  const std::string loaded = server_->PrinterAttribute("tape", "media-ready");
  ASSERT_FALSE(loaded.empty());
  const testutil::RunResult r = IppTool({"-t", "-d", "LOADED=" + loaded + "x", "-d", "MAKE_MODEL=Vantrel LW-4100DX",
                                         server_->PrinterUri("tape"), kLabelTest});
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("EXPECTED: media-ready"), std::string::npos) << r.out;
}

struct LoadedCase {
  const char* item;
  const char* name;  // printer-supply-description, and the size's name
  int margin;        // hundredths of millimetres left and right
};

// The loaded tape is published: its supply, and its own margins on every
// size (media-col-database, the margins supported) and on the ready
// media, whichever tape is loaded; the sizes' names in the printer's
// strings say what each is, in millimetres.
TEST_F(PrinterAppIpp, LoadedTapeIsPublished) {
  ASSERT_TRUE(server_->AddPrinter("tape", "lw4100dx")) << server_->error();
  const LoadedCase cases[] = {
      {"tzS3.5mm", "3.5 mm tape", 5},   {"tzS24mm", "24 mm tape", 296},
      {"tzHS6mm", "6 mm heat-shrink tube", 102}, {"tzS12mm", "12 mm tape", 106},
  };
  for (const LoadedCase& c : cases) {
    SCOPED_TRACE(c.item);
    const printerapp::MediaSize size = *printerapp::MediaSizeOf(c.item);
    ASSERT_EQ(size.margin, c.margin) << "the media table changed";
    const testutil::RunResult r =
        server_->Run({"modify", "-d", "tape", "-o", "media-ready=" + size.pwg_name});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // PAPPL hands the change to the app with its next save of the state.
    std::string supply;
    for (int wait = 0; wait < 100 && supply != c.name; ++wait) {
      supply = server_->PrinterAttribute("tape", "printer-supply-description");
      if (supply != c.name) testutil::SleepMs(100);
    }
    EXPECT_EQ(supply, c.name);
    EXPECT_NE(server_->PrinterAttribute("tape", "printer-supply").find("type=other;"), std::string::npos);
    const std::string margin = std::to_string(c.margin);
    EXPECT_EQ(server_->PrinterAttribute("tape", "media-left-margin-supported"), margin);
    EXPECT_EQ(server_->PrinterAttribute("tape", "media-right-margin-supported"), margin);
    const std::string ready = server_->PrinterAttribute("tape", "media-col-ready");
    EXPECT_NE(ready.find("media-left-margin=" + margin + " "), std::string::npos) << ready;
    EXPECT_NE(ready.find("media-right-margin=" + margin + " "), std::string::npos) << ready;
  }

  // The names, as the printer's strings file (printer-strings-uri) gives
  // them to IPP clients.
  const std::string uri = server_->PrinterAttribute("tape", "printer-strings-uri");
  ASSERT_FALSE(uri.empty());
  const testutil::RunResult strings = testutil::RunProgram("/usr/bin/curl", {"curl", "-sf", uri});
  ASSERT_EQ(strings.status, 0) << uri;
  for (const auto& [item, name] : {std::pair{"tzS3.5mm", "3.5 mm tape"}, std::pair{"tzS6mm", "6 mm tape"},
                                   std::pair{"tzHS6mm", "6 mm heat-shrink tube"},
                                   std::pair{"tzFL21x45mm", "21 × 45 mm label"}}) {
    const std::string line = "\"media." + printerapp::MediaSizeOf(item)->pwg_name + "\" = \"" + name + "\";";
    EXPECT_NE(strings.out.find(line), std::string::npos) << line << "\n" << strings.out;
  }
}

}  // namespace
