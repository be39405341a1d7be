// label-printer-app on a machine without avahi-daemon: the web page that
// adds a printer and the "devices" subcommand list the devices they find
// (none on the network) instead of ending the program, and the server goes
// on answering. The test runs in a network namespace of its own with
// loopback only, since PAPPL's device listing also sends SNMP broadcasts on
// every interface, and points D-Bus at a socket that does not exist, so
// that no machine's avahi-daemon is reached (needs root).
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "tests/loopback_client.h"
#include "tests/printer_app_server.h"
#include "tests/testutil.h"

namespace {

using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;

std::string Status(const std::string& answer) { return answer.size() > 12 ? answer.substr(9, 3) : "none"; }

class PrinterAppNoDnssd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) {
      skip_ = "needs root for a network namespace of its own";
      return;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
      setup_error_ = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
      return;
    }
    const testutil::RunResult lo = testutil::RunProgram("/usr/sbin/ip", {"ip", "link", "set", "lo", "up"});
    if (lo.status != 0) setup_error_ = "ip link set lo up: " + lo.out + lo.err;
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_TRUE(setup_error_.empty()) << setup_error_;
    server_.AddEnv("DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + server_.dir() + "/no-bus");
    ASSERT_TRUE(server_.Start({"-o", "auth-service=none"})) << server_.error();
    ASSERT_TRUE(server_.AddPrinter("tape", "lw4100dx")) << server_.error();
  }

  static inline std::string skip_;
  static inline std::string setup_error_;
  PrinterAppServer server_{kApp};
};

// Each way of listing devices is done, then the server answers over IPP
// and over HTTP.
TEST_F(PrinterAppNoDnssd, DeviceListsFindNoNetworkPrintersAndTheServerGoesOn) {
  const struct {
    const char* name;
    std::function<void(const PrinterAppServer&)> list;
  } listings[] = {
      {"the Add Printer page",
       [](const PrinterAppServer& server) {
         const std::string page =
             testutil::HttpFrom("127.0.0.1", server.port(), "GET /addprinter HTTP/1.0\r\nHost: localhost\r\n\r\n");
         EXPECT_EQ(Status(page), "200") << page.substr(0, 300);
         EXPECT_NE(page.find("</html>"), std::string::npos) << page.substr(0, 300);
         EXPECT_EQ(page.find("dnssd://"), std::string::npos);
       }},
      {"the devices subcommand",
       [](const PrinterAppServer& server) {
         const testutil::RunResult r = server.Run({"devices"});
         EXPECT_EQ(r.status, 0) << r.out << r.err;
         EXPECT_EQ(r.out.find("dnssd://"), std::string::npos) << r.out;
       }},
  };
  for (const auto& listing : listings) {
    SCOPED_TRACE(listing.name);
    listing.list(server_);
    EXPECT_EQ(server_.PrinterAttribute("tape", "printer-state"), "idle");
    const std::string home =
        testutil::HttpFrom("127.0.0.1", server_.port(), "GET / HTTP/1.0\r\nHost: localhost\r\n\r\n");
    EXPECT_EQ(Status(home), "200") << home.substr(0, 300);
  }
}

}  // namespace
