// The printer application on DNS-SD: a private label-printer-app server
// with a printer, announced through a private avahi-daemon (own system bus,
// own network namespace, tests/private_avahi.h). avahi-browse must resolve
// the printer as _ipp._tcp at the server's port with its IPP Everywhere TXT
// keys, list it under the _print and _universal subtypes, and CUPS's
// driverless tool must list it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fixed_paths.h"
#include "tests/printer_app_server.h"
#include "tests/private_avahi.h"
#include "tests/testutil.h"
#include "tests/text_lines.h"

namespace {

using testutil::Lines;
using testutil::RunResult;

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t end; (end = line.find(';', start)) != std::string::npos; start = end + 1) {
    fields.push_back(line.substr(start, end - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

class PrinterAppDnssd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) {
      skip_ = "needs root for a network namespace with a private avahi-daemon";
      return;
    }
    for (const char* program : {"/usr/sbin/avahi-daemon", "/usr/bin/avahi-browse", "/usr/bin/dbus-daemon"}) {
      if (!testutil::FileExists(program)) {
        setup_error_ = std::string(program) + " is not installed (scripts/deps.sh installs it)";
        return;
      }
    }
    std::string error;
    if (!testutil::PrivateAvahi::EnterPrivateNetwork(&error)) setup_error_ = error;
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_TRUE(setup_error_.empty()) << setup_error_;
    ASSERT_TRUE(avahi_.Start()) << avahi_.error();
    for (const std::string& variable : avahi_.Env()) server_.AddEnv(variable);
    ASSERT_TRUE(server_.Start()) << server_.error();
    ASSERT_TRUE(server_.AddPrinter("Label", "lw4100dx")) << server_.error();
  }

  // The lines of `avahi-browse -p -t ARGS` that name the printer, waited
  // for (the announcement takes a moment); `resolved` waits for "=" lines.
  std::vector<std::string> Browse(const std::vector<std::string>& args, bool resolved) {
    std::vector<std::string> found;
    for (int i = 0; i < 40 && found.empty(); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
      const RunResult r = avahi_.Browse(args);
      EXPECT_EQ(r.status, 0) << r.err;
      for (const std::string& line : Lines(r.out)) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() >= 6 && f[3] == "Label" && f[0] == (resolved ? "=" : "+")) found.push_back(line);
      }
    }
    return found;
  }

  static inline std::string skip_;
  static inline std::string setup_error_;
  testutil::PrivateAvahi avahi_{std::string(fixedpaths::kTmpDir) + "/private-avahi"};
  testutil::PrinterAppServer server_{LABEL_PRINTER_APP_PATH};
};

TEST_F(PrinterAppDnssd, PrinterIsAnnouncedAsIppWithThePrintAndUniversalSubtypes) {
  const std::vector<std::string> resolved = Browse({"-r", "-p", "-t", "_ipp._tcp"}, true);
  ASSERT_FALSE(resolved.empty()) << avahi_.Logs() << testutil::ReadFile(server_.log_path());
  for (const std::string& line : resolved) {
    SCOPED_TRACE(line);
    // =;IFACE;IPv4;NAME;TYPE;DOMAIN;HOST;ADDRESS;PORT;TXT
    const std::vector<std::string> f = Fields(line);
    ASSERT_GE(f.size(), 10u);
    EXPECT_EQ(f[4], "Internet Printer");
    EXPECT_EQ(f[5], "local");
    EXPECT_EQ(f[6], avahi_.host_name());
    EXPECT_TRUE(f[7].starts_with("127.")) << f[7];
    EXPECT_EQ(f[8], std::to_string(server_.port()));
    for (const char* key : {"\"rp=ipp/print/Label\"", "\"txtvers=1\"", "\"Color=F\"", "\"URF="}) {
      EXPECT_NE(f[9].find(key), std::string::npos) << key;
    }
    EXPECT_NE(f[9].find("application/pdf"), std::string::npos) << "pdl lists PDF";
    EXPECT_NE(f[9].find("image/pwg-raster"), std::string::npos) << "pdl lists PWG raster";
  }

  for (const char* subtype : {"_print._sub._ipp._tcp", "_universal._sub._ipp._tcp"}) {
    SCOPED_TRACE(subtype);
    const std::vector<std::string> listed = Browse({"-p", "-t", subtype}, false);
    ASSERT_FALSE(listed.empty()) << avahi_.Logs();
    EXPECT_EQ(Fields(listed[0])[4], "Internet Printer");
  }
  // A subtype the server does not announce lists nothing: the browse above
  // sees subtypes, not every _ipp._tcp service.
  const RunResult fax = avahi_.Browse({"-p", "-t", "_fax._sub._ipp._tcp"});
  EXPECT_EQ(fax.out.find(";Label;"), std::string::npos) << fax.out;
}

// CUPS's driverless tool finds IPP Everywhere printers with DNS-SD (through
// ippfind and avahi) and lists them by their service names, IPPS first
// where the printer offers it (as PAPPL does).
TEST_F(PrinterAppDnssd, DriverlessListsThePrinter) {
  ASSERT_FALSE(Browse({"-r", "-p", "-t", "_ipp._tcp"}, true).empty()) << avahi_.Logs();
  testutil::RunOptions options;
  options.env = avahi_.Env();
  auto lists = [](const std::string& out) {
    for (const std::string& line : Lines(out)) {
      if (line == "ipps://Label._ipps._tcp.local/" || line == "ipp://Label._ipp._tcp.local/") return true;
    }
    return false;
  };
  RunResult listed;
  for (int i = 0; i < 10; ++i) {
    listed = testutil::RunProgram("/usr/bin/driverless", {"driverless"}, options);
    if (lists(listed.out)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_TRUE(lists(listed.out)) << listed.out << listed.err;
}

}  // namespace
