// The printer's vendor settings (halftone, brightness, contrast, margin,
// mirror image, trim tape) checked where they are set, on a running
// label-printer-app: each bad value sent with Set-Printer-Attributes (libcups'
// IPP encoding) or posted to the Printing Defaults page (a real HTTP POST
// with the page's session token) is refused with a message naming the
// setting and its values, and nothing changes; good values are saved. The
// defaults are read back with CUPS's ipptool.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "printerapp/vendor_attributes.h"
#include "printerapp/web_strings.h"
#include "tests/find_on_path.h"
#include "tests/loopback_client.h"
#include "tests/printer_app_server.h"
#include "tests/testutil.h"

namespace {

using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;

// One value as the test sends it over IPP.
struct IppValue {
  ipp_tag_t tag;        // IPP_TAG_INTEGER, IPP_TAG_KEYWORD or IPP_TAG_BOOLEAN
  std::string text;     // the keyword, the number or "true"/"false"
  int count = 1;        // values sent (1setOf when more than one)
};

// An attribute and its value given to a setting.
struct Setting {
  std::string name;  // the vendor attribute, without "-default"
  IppValue value;
};

// "0 to 254" for a range, the keywords (their words on the web page) for a
// list, "true, false" for a boolean: what the refusal names.
std::string SupportedText(const printerapp::VendorAttribute& attribute, bool in_words) {
  switch (attribute.type) {
    case printerapp::VendorType::kInteger:
      return std::to_string(attribute.range.min) + " to " + std::to_string(attribute.range.max);
    case printerapp::VendorType::kBoolean:
      return "true, false";
    case printerapp::VendorType::kKeyword: {
      std::string text;
      for (std::string_view keyword : attribute.keywords) {
        std::string word(keyword);
        if (in_words) {
          for (char& c : word) c = c == '-' ? ' ' : c;
          word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        }
        text += (text.empty() ? "" : ", ") + word;
      }
      return text;
    }
  }
  return "";
}

// A setting's "-default" attribute in a request, its value `count` times.
void AddSetting(ipp_t* request, const Setting& setting) {
  const std::string name = setting.name + "-default";
  const std::string& text = setting.value.text;
  const int count = setting.value.count;
  switch (setting.value.tag) {
    case IPP_TAG_INTEGER: {
      const std::vector<int> values(static_cast<size_t>(count), std::stoi(text));
      ippAddIntegers(request, IPP_TAG_PRINTER, IPP_TAG_INTEGER, name.c_str(), count, values.data());
      break;
    }
    case IPP_TAG_BOOLEAN: {
      const std::vector<char> values(static_cast<size_t>(count), text == "true" ? 1 : 0);
      ippAddBooleans(request, IPP_TAG_PRINTER, name.c_str(), count, values.data());
      break;
    }
    default: {
      const std::vector<const char*> values(static_cast<size_t>(count), text.c_str());
      ippAddStrings(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, name.c_str(), count, nullptr, values.data());
      break;
    }
  }
}

const printerapp::VendorAttribute& Attribute(const std::string& name) {
  const printerapp::VendorAttribute* attribute = printerapp::FindVendorAttribute(name);
  EXPECT_NE(attribute, nullptr) << name;
  return attribute != nullptr ? *attribute : printerapp::VendorAttributes()[0];
}

class PrinterAppSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ipptool_ = testutil::FindOnPath("ipptool");
    ASSERT_FALSE(ipptool_.empty()) << "ipptool is missing (scripts/deps.sh installs cups-ipp-utils)";
    ASSERT_TRUE(server_.Start({"-o", "auth-service=none"})) << server_.error();
    ASSERT_TRUE(server_.AddPrinter("tape", "lw4100dx")) << server_.error();
  }

  // Every vendor default as ipptool reads it: "label-margin-default" ->
  // "0". An empty map when ipptool fails.
  std::map<std::string, std::string> Defaults() {
    std::string names;
    for (const printerapp::VendorAttribute& attribute : printerapp::VendorAttributes()) {
      names += (names.empty() ? "" : ",") + std::string(attribute.keyword) + "-default";
    }
    std::string test = "{\nNAME \"defaults\"\nOPERATION Get-Printer-Attributes\n"
                       "GROUP operation-attributes-tag\nATTR charset attributes-charset utf-8\n"
                       "ATTR naturalLanguage attributes-natural-language en\nATTR uri printer-uri $uri\n"
                       "ATTR keyword requested-attributes " + names + "\nSTATUS successful-ok\n";
    for (const printerapp::VendorAttribute& attribute : printerapp::VendorAttributes()) {
      test += "EXPECT " + std::string(attribute.keyword) + "-default OF-TYPE " +
              (attribute.type == printerapp::VendorType::kInteger   ? "integer"
               : attribute.type == printerapp::VendorType::kBoolean ? "boolean"
                                                                    : "keyword") +
              " COUNT 1\nDISPLAY " + std::string(attribute.keyword) + "-default\n";
    }
    testutil::WriteFile(dir_ / "defaults.test", test + "}\n");
    const testutil::RunResult r =
        testutil::RunProgram(ipptool_, {"ipptool", "-t", server_.PrinterUri("tape"), dir_ / "defaults.test"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::map<std::string, std::string> defaults;
    if (r.status != 0) return defaults;
    // DISPLAY lines: "        NAME (TYPE) = VALUE".
    size_t at = 0;
    while ((at = r.out.find("-default (", at)) != std::string::npos) {
      const size_t start = r.out.rfind(' ', at) + 1;
      const size_t equals = r.out.find(" = ", at);
      const size_t end = r.out.find('\n', equals);
      defaults[r.out.substr(start, at + 8 - start)] = r.out.substr(equals + 3, end - equals - 3);
      at = end;
    }
    EXPECT_EQ(defaults.size(), printerapp::VendorAttributes().size()) << r.out;
    return defaults;
  }

  // Set-Printer-Attributes with the settings' "-default" attributes.
  testutil::IppAnswer SetOverIpp(const std::vector<Setting>& settings) {
    ipp_t* request = ippNewRequest(IPP_OP_SET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 server_.PrinterUri("tape").c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "settings");
    for (const Setting& setting : settings) AddSetting(request, setting);
    testutil::IppAnswer answer = testutil::IppFrom("127.0.0.1", server_.port(), "/ipp/print/tape", request);
    ippDelete(request);
    return answer;
  }

  // The Printing Defaults page's answer to a POST of `form` (without the
  // session field, which is taken from the page as a browser does).
  std::string PostDefaults(const std::string& form) {
    const std::string page = Http("GET /tape/printing HTTP/1.0\r\nHost: localhost\r\n\r\n");
    const size_t token_at = page.find("name=\"session\" value=\"");
    EXPECT_NE(token_at, std::string::npos) << page.substr(0, 400);
    if (token_at == std::string::npos) return "";
    const size_t start = token_at + 22;
    const std::string body = "session=" + page.substr(start, page.find('"', start) - start) + "&" + form;
    return Http("POST /tape/printing HTTP/1.0\r\nHost: localhost\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
  }

  std::string Http(const std::string& request) { return testutil::HttpFrom("127.0.0.1", server_.port(), request); }

  PrinterAppServer server_{kApp};
  testutil::TempDir dir_;
  std::string ipptool_;
};

// Each bad value (out of range, another syntax, a keyword not offered,
// several values for one) is refused with the attribute in the unsupported
// group and a message naming it and its values; a good value sent beside a
// bad one is not saved either.
TEST_F(PrinterAppSettings, BadValuesOverIppAreRefused) {
  const std::map<std::string, std::string> before = Defaults();
  ASSERT_FALSE(before.empty());
  const struct {
    std::vector<Setting> settings;
    std::string refused;  // the attribute named in the answer
  } cases[] = {
      {{{"label-margin", {IPP_TAG_INTEGER, "999"}}}, "label-margin"},
      {{{"label-margin", {IPP_TAG_INTEGER, "-1"}}}, "label-margin"},
      {{{"label-margin", {IPP_TAG_KEYWORD, "7"}}}, "label-margin"},
      {{{"label-brightness", {IPP_TAG_INTEGER, "51"}}}, "label-brightness"},
      {{{"label-brightness", {IPP_TAG_KEYWORD, "abc"}}}, "label-brightness"},
      {{{"label-contrast", {IPP_TAG_INTEGER, "-51"}}}, "label-contrast"},
      {{{"label-contrast", {IPP_TAG_INTEGER, "5", 2}}}, "label-contrast"},
      {{{"halftone-method", {IPP_TAG_KEYWORD, "dither"}}}, "halftone-method"},
      {{{"halftone-method", {IPP_TAG_INTEGER, "1"}}}, "halftone-method"},
      {{{"mirror-image", {IPP_TAG_KEYWORD, "maybe"}}}, "mirror-image"},
      {{{"trim-tape", {IPP_TAG_INTEGER, "1"}}}, "trim-tape"},
      {{{"label-margin", {IPP_TAG_INTEGER, "7"}}, {"label-brightness", {IPP_TAG_INTEGER, "99"}}},
       "label-brightness"},
  };
  for (const auto& c : cases) {
    const Setting& bad = c.settings.back();
    SCOPED_TRACE(bad.name + "-default=" + bad.value.text);
    const testutil::IppAnswer answer = SetOverIpp(c.settings);
    ASSERT_EQ(answer.http_status, 200);
    EXPECT_EQ(answer.status(), IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES) << ippErrorString(answer.status());
    ipp_attribute_t* unsupported = ippFindAttribute(answer.ipp.get(), (c.refused + "-default").c_str(), IPP_TAG_ZERO);
    EXPECT_NE(unsupported, nullptr);
    if (unsupported != nullptr) {
      EXPECT_EQ(ippGetGroupTag(unsupported), IPP_TAG_UNSUPPORTED_GROUP);
    }
    // A value of the right syntax is named with the values supported.
    if (bad.value.count == 1 && (bad.value.tag == IPP_TAG_KEYWORD) ==
                                    (Attribute(bad.name).type == printerapp::VendorType::kKeyword) &&
        (bad.value.tag == IPP_TAG_INTEGER) == (Attribute(bad.name).type == printerapp::VendorType::kInteger)) {
      const char* message =
          ippGetString(ippFindAttribute(answer.ipp.get(), "status-message", IPP_TAG_TEXT), 0, nullptr);
      EXPECT_NE(message, nullptr);
      const std::string text = message != nullptr ? message : "";
      EXPECT_NE(text.find(c.refused + "-default"), std::string::npos) << text;
      EXPECT_NE(text.find(SupportedText(Attribute(bad.name), false)), std::string::npos) << text;
    }
    EXPECT_EQ(Defaults(), before);
  }
}

// Good values of every setting are saved and read back.
TEST_F(PrinterAppSettings, GoodValuesOverIppAreSaved) {
  const std::vector<Setting> good = {
      {"halftone-method", {IPP_TAG_KEYWORD, "ordered-dither"}}, {"label-brightness", {IPP_TAG_INTEGER, "-50"}},
      {"label-contrast", {IPP_TAG_INTEGER, "50"}},              {"label-margin", {IPP_TAG_INTEGER, "254"}},
      {"mirror-image", {IPP_TAG_BOOLEAN, "true"}},              {"trim-tape", {IPP_TAG_BOOLEAN, "true"}},
  };
  const testutil::IppAnswer answer = SetOverIpp(good);
  ASSERT_EQ(answer.http_status, 200);
  EXPECT_EQ(answer.status(), IPP_STATUS_OK) << ippErrorString(answer.status());
  std::map<std::string, std::string> defaults = Defaults();
  for (const Setting& setting : good) EXPECT_EQ(defaults[setting.name + "-default"], setting.value.text);
}

// Each bad value posted to the Printing Defaults page is refused on the
// page with the setting's name and values in words, HTML-escaped, and
// nothing is saved, good values posted with it neither.
TEST_F(PrinterAppSettings, BadValuesOnThePrintingDefaultsPageAreRefused) {
  const std::map<std::string, std::string> before = Defaults();
  ASSERT_FALSE(before.empty());
  const struct {
    std::string form;
    std::vector<std::pair<std::string, std::string>> refused;  // setting, value as the page shows it
  } cases[] = {
      {"label-margin=999&label-brightness=abc", {{"label-margin", "999"}, {"label-brightness", "abc"}}},
      {"label-margin=-1", {{"label-margin", "-1"}}},
      {"label-margin=7mm", {{"label-margin", "7mm"}}},
      {"label-margin=", {{"label-margin", ""}}},
      {"label-brightness=51&label-contrast=5", {{"label-brightness", "51"}}},
      {"label-contrast=99999999999", {{"label-contrast", "99999999999"}}},
      {"halftone-method=dither&mirror-image=on", {{"halftone-method", "dither"}}},
      {"halftone-method=Threshold", {{"halftone-method", "Threshold"}}},
      {"mirror-image=maybe", {{"mirror-image", "maybe"}}},
      {"trim-tape=%3Cb%3Eyes", {{"trim-tape", "&lt;b>yes"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const std::string answer = PostDefaults(c.form);
    ASSERT_TRUE(answer.starts_with("HTTP/1.1 200") || answer.starts_with("HTTP/1.0 200")) << answer.substr(0, 300);
    EXPECT_EQ(answer.find("Changes saved"), std::string::npos);
    const size_t banner = answer.find("<div class=\"banner\">");
    ASSERT_NE(banner, std::string::npos) << answer.substr(0, 3000);
    const std::string text = answer.substr(banner, answer.find("</div>", banner) - banner);
    for (const auto& [name, value] : c.refused) {
      const printerapp::VendorAttribute& attribute = Attribute(name);
      EXPECT_NE(text.find(printerapp::VendorLabel(attribute) + ": &quot;" + value + "&quot;"), std::string::npos)
          << text;
      EXPECT_NE(text.find(SupportedText(attribute, true)), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("<b>"), std::string::npos);
    EXPECT_EQ(Defaults(), before);
  }
}

// Good values posted as the page's form sends them are saved.
TEST_F(PrinterAppSettings, GoodValuesOnThePrintingDefaultsPageAreSaved) {
  const std::string answer = PostDefaults(
      "halftone-method=threshold&label-brightness=-20&label-contrast=15&label-margin=7&mirror-image=on&trim-tape=on"
      "&label-limit=500&page-time-limit=30");
  EXPECT_NE(answer.find("<div class=\"banner\">Changes saved.</div>"), std::string::npos) << answer.substr(0, 3000);
  const std::map<std::string, std::string> expected = {
      {"halftone-method-default", "threshold"}, {"label-brightness-default", "-20"},
      {"label-contrast-default", "15"},         {"label-margin-default", "7"},
      {"mirror-image-default", "true"},         {"trim-tape-default", "true"},
      {"label-limit-default", "500"},           {"page-time-limit-default", "30"}};
  EXPECT_EQ(Defaults(), expected);
  // An unchecked box is off.
  (void)PostDefaults("halftone-method=threshold&label-brightness=-20&label-contrast=15&label-margin=7");
  EXPECT_EQ(Defaults()["mirror-image-default"], "false");
}

// Cutting is a setting in words on the Printing Defaults page: a model
// with a cutter offers never, after each label and after the job, with the
// model's default (never) chosen; a model without one says it never cuts.
// A chosen mode is saved, read back over IPP, and cuts the next job's
// labels as labelpreview reads them; a mode the model does not have is
// refused and nothing changes.
TEST_F(PrinterAppSettings, CuttingIsASettingInWords) {
  ASSERT_TRUE(server_.AddPrinter("small", "lw12s")) << server_.error();
  const std::string cutter = Http("GET /tape/printing HTTP/1.0\r\nHost: localhost\r\n\r\n");
  for (const char* shows :
       {"<th>Cutting:</th>", "<select name=\"label-mode-configured\">",
        "<option value=\"tear-off\" selected>Never (tear off)</option>",
        "<option value=\"cutter\">After each label</option>",
        "<option value=\"cutter-delayed\">After the job</option>"}) {
    EXPECT_NE(cutter.find(shows), std::string::npos) << shows << "\n" << cutter.substr(0, 4000);
  }
  const std::string no_cutter = Http("GET /small/printing HTTP/1.0\r\nHost: localhost\r\n\r\n");
  EXPECT_NE(no_cutter.find("<th>Cutting:</th><td>Never (tear off)</td>"), std::string::npos)
      << no_cutter.substr(0, 4000);
  EXPECT_EQ(no_cutter.find("name=\"label-mode-configured\""), std::string::npos);

  const struct {
    const char* mode;
    bool saved;
    const char* switches;  // labelpreview's cutting switches of the job's sheet
  } cases[] = {
      {"cutter", true, "auto cut:    on\n  chain:       off\n  no-cut:      off\n"},
      {"rewind", false, "auto cut:    on\n  chain:       off\n  no-cut:      off\n"},
      {"cutter-delayed", true, "auto cut:    off\n  chain:       on\n  no-cut:      off\n"},
      {"tear-off", true, "auto cut:    off\n  chain:       off\n  no-cut:      on\n"},
      {"bogus", false, "auto cut:    off\n  chain:       off\n  no-cut:      on\n"},
  };
  const std::string labelpreview = LABELPREVIEW_PATH;
  std::string expected_mode = "tear-off";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string answer = PostDefaults(std::string("label-mode-configured=") + c.mode);
    if (c.saved) {
      EXPECT_NE(answer.find("<div class=\"banner\">Changes saved.</div>"), std::string::npos);
      expected_mode = c.mode;
    } else {
      EXPECT_NE(answer.find("<div class=\"banner\">Cutting: &quot;" + std::string(c.mode) + "&quot; is not supported."),
                std::string::npos)
          << answer.substr(0, 3000);
    }
    EXPECT_EQ(server_.PrinterAttribute("tape", "label-mode-configured"), expected_mode);
    testutil::WriteFile(server_.DevicePath("tape"), "");
    const int job = server_.PrintBytes("tape", "application/postscript", "%!PS\n0 setgray 10 10 60 20 rectfill showpage\n");
    ASSERT_GT(job, 0) << server_.error();
    EXPECT_EQ(server_.WaitForJob("tape", job).state, IPP_JSTATE_COMPLETED);
    const testutil::RunResult read =
        testutil::RunProgram(labelpreview, {"labelpreview", "-n", server_.DevicePath("tape")});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_NE(read.out.find(c.switches), std::string::npos) << read.out;
  }
}

// The app's strings are offered to IPP clients: each of three
// Get-Printer-Attributes in a row answers one printer-strings-languages-
// supported with a value for each language of the strings, "en" among
// them (ipptool refuses an answer with an attribute twice), and
// printer-strings-uri serves the strings the web pages use.
TEST_F(PrinterAppSettings, StringsAreOfferedToIppClients) {
  size_t languages = 0;
  while (printerapp::WebStringsLanguages()[languages] != nullptr) ++languages;
  const std::string get = "{\nNAME \"strings\"\nOPERATION Get-Printer-Attributes\n"
                          "GROUP operation-attributes-tag\nATTR charset attributes-charset utf-8\n"
                          "ATTR naturalLanguage attributes-natural-language en\nATTR uri printer-uri $uri\n"
                          "STATUS successful-ok\n"
                          "EXPECT printer-strings-languages-supported OF-TYPE naturalLanguage COUNT " +
                          std::to_string(languages) + " WITH-VALUE en\n"
                          "EXPECT printer-strings-uri OF-TYPE uri COUNT 1\nDISPLAY printer-strings-uri\n}\n";
  testutil::WriteFile(dir_ / "strings.test", get + get + get);
  const testutil::RunResult r =
      testutil::RunProgram(ipptool_, {"ipptool", "-t", server_.PrinterUri("tape"), dir_ / "strings.test"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  size_t passed = 0;
  for (size_t at = r.out.find("[PASS]"); at != std::string::npos; at = r.out.find("[PASS]", at + 1)) ++passed;
  EXPECT_EQ(passed, 3u) << r.out;
  // "printer-strings-uri (uri) = http://localhost:PORT/en.strings"
  const size_t uri_at = r.out.find("printer-strings-uri (uri) = ");
  ASSERT_NE(uri_at, std::string::npos) << r.out;
  const size_t path_at = r.out.find('/', r.out.find("://", uri_at) + 3);
  const std::string path = r.out.substr(path_at, r.out.find('\n', path_at) - path_at);
  EXPECT_EQ(path, "/en.strings");
  const std::string answer = Http("GET " + path + " HTTP/1.0\r\nHost: localhost\r\n\r\n");
  EXPECT_NE(answer.find("\"label-margin\" = \"" + printerapp::VendorLabel(Attribute("label-margin")) + "\";"),
            std::string::npos)
      << answer.substr(0, 400);
}

}  // namespace
