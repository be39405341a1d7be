// Who may do what on label-printer-app started as the installed service
// starts it (the options of its unit's ExecStart): printing, asking and
// cancelling one's own job are open from any address; changes of printers,
// defaults, media and the server ask for a login, from 127.0.0.1 as from
// another address (127.0.0.2); the local socket of the subcommands does
// them and is kept to the server's user. PAM learns where a login comes
// from by the connection's address.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "printerapp/media_names.h"
#include "tests/loopback_client.h"
#include "tests/printer_app_server.h"
#include "tests/private_logins.h"
#include "tests/testutil.h"

namespace {

using testutil::IppAnswer;
using testutil::IppFrom;
using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;
const std::string kServiceFile = LABEL_SERVICE_FILE;
const std::string kRhostModule = LABEL_PAM_RECORD_RHOST;
constexpr const char* kRawFormat = "application/vnd.tape-label-commands";
const char* const kSources[] = {"127.0.0.1", "127.0.0.2"};

// The options the unit gives the server: the words after "server" on its
// ExecStart line.
std::vector<std::string> UnitOptions() {
  std::ifstream unit(kServiceFile);
  std::string line;
  while (std::getline(unit, line)) {
    if (!line.starts_with("ExecStart=")) continue;
    std::istringstream words(line.substr(10));
    std::vector<std::string> options;
    std::string word;
    bool after_server = false;
    while (words >> word) {
      if (after_server) options.push_back(word);
      if (word == "server") after_server = true;
    }
    return options;
  }
  return {"no ExecStart line in " + kServiceFile};
}

ipp_t* Request(ipp_op_t op, const std::string& uri, const std::string& user) {
  ipp_t* request = ippNewRequest(op);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, op == IPP_OP_CREATE_PRINTER ? "system-uri" : "printer-uri",
               nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, user.c_str());
  return request;
}

IppAnswer Send(const std::string& source, const PrinterAppServer& server, ipp_t* request,
               const std::string& document = "", const std::string& login = "", const std::string& host = "") {
  const bool system = ippGetOperation(request) == IPP_OP_CREATE_PRINTER;
  IppAnswer answer =
      IppFrom(source, server.port(), system ? "/ipp/system" : "/ipp/print/tape", request, document, login, host);
  ippDelete(request);
  return answer;
}

int JobId(const IppAnswer& answer) {
  ipp_attribute_t* id = answer.ipp ? ippFindAttribute(answer.ipp.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
  return id != nullptr ? ippGetInteger(id, 0) : 0;
}

class PrinterAppAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::string> options = UnitOptions();
    ASSERT_FALSE(options.empty() || options[0].starts_with("no ExecStart")) << kServiceFile;
    ASSERT_TRUE(server_.Start(options)) << server_.error();
    // Through the local socket, as the server's own user.
    ASSERT_TRUE(server_.AddPrinter("tape", "lw4100dx")) << server_.error();
    uri_ = server_.PrinterUri("tape");
  }

  PrinterAppServer server_{kApp};
  std::string uri_;
};

// A job from either address is taken and printed without a login; so is
// its validation and the printer's attributes.
TEST_F(PrinterAppAccess, AnyonePrints) {
  std::string printed;
  for (const char* source : kSources) {
    SCOPED_TRACE(source);
    EXPECT_EQ(Send(source, server_, Request(IPP_OP_GET_PRINTER_ATTRIBUTES, uri_, "anyone")).status(),
              IPP_STATUS_OK);
    ipp_t* validate = Request(IPP_OP_VALIDATE_JOB, uri_, "anyone");
    ippAddString(validate, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, kRawFormat);
    EXPECT_EQ(Send(source, server_, validate).status(), IPP_STATUS_OK);

    ipp_t* print = Request(IPP_OP_PRINT_JOB, uri_, "anyone");
    ippAddString(print, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, kRawFormat);
    const std::string document = std::string("label from ") + source + "\n";
    const IppAnswer answer = Send(source, server_, print, document);
    ASSERT_EQ(answer.http_status, 200);
    ASSERT_EQ(answer.status(), IPP_STATUS_OK) << ippErrorString(answer.status());
    const int job = JobId(answer);
    ASSERT_GT(job, 0);
    EXPECT_EQ(server_.WaitForJob("tape", job).state, IPP_JSTATE_COMPLETED);
    printed += document;
  }
  EXPECT_BYTES_EQ(printed, testutil::ReadFile(server_.DevicePath("tape")));
}

// Changes ask for a login (HTTP 401) from either address, with no
// credentials and with ones PAM refuses, and change nothing.
TEST_F(PrinterAppAccess, ChangesAskForALogin) {
  const std::string media_before = server_.PrinterAttribute("tape", "media-ready");
  const std::optional<printerapp::MediaSize> tape6 = printerapp::MediaSizeOf("tzS6mm");
  ASSERT_TRUE(tape6.has_value());
  const std::string form = "ready0-size=" + tape6->pwg_name + "&ready0-type=labels-continuous";
  for (const char* source : kSources) {
    for (const std::string login : {"", "no-such-user:not-a-password"}) {
      SCOPED_TRACE(std::string(source) + " login \"" + login + "\"");
      ipp_t* set = Request(IPP_OP_SET_PRINTER_ATTRIBUTES, uri_, "anyone");
      ippAddString(set, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-ready", nullptr, tape6->pwg_name.c_str());
      EXPECT_EQ(Send(source, server_, set, "", login).http_status, 401);
      // PAM takes a while to refuse a login: the other changes are tried
      // without one only.
      if (!login.empty()) continue;
      EXPECT_EQ(Send(source, server_, Request(IPP_OP_PAUSE_PRINTER, uri_, "anyone"), "", login).http_status, 401);
      EXPECT_EQ(Send(source, server_, Request(IPP_OP_DISABLE_PRINTER, uri_, "anyone"), "", login).http_status, 401);
      ipp_t* create = Request(IPP_OP_CREATE_PRINTER,
                              "ipp://localhost:" + std::to_string(server_.port()) + "/ipp/system", "anyone");
      ippAddString(create, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "other");
      ippAddString(create, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "smi55357-driver", nullptr, "lw4100dx");
      ippAddString(create, IPP_TAG_PRINTER, IPP_TAG_URI, "smi55357-device-uri", nullptr, "file:///dev/null");
      EXPECT_EQ(Send(source, server_, create, "", login).http_status, 401);
      std::string post = "POST /tape/media HTTP/1.0\r\nHost: localhost\r\n"
                         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                         std::to_string(form.size()) + "\r\n\r\n" + form;
      const std::string page = testutil::HttpFrom(source, server_.port(), post);
      EXPECT_TRUE(page.starts_with("HTTP/1.1 401") || page.starts_with("HTTP/1.0 401")) << page.substr(0, 200);
      EXPECT_NE(page.find("WWW-Authenticate: Basic"), std::string::npos) << page.substr(0, 400);
    }
  }
  EXPECT_EQ(server_.PrinterAttribute("tape", "media-ready"), media_before);
  EXPECT_EQ(server_.PrinterAttribute("tape", "printer-state"), "idle");
  EXPECT_EQ(server_.PrinterAttribute("tape", "printer-is-accepting-jobs"), "true");
}

// A job is cancelled by its owner without a login; someone else is asked
// for one, and may still look at it.
TEST_F(PrinterAppAccess, OwnJobIsCancelledOthersAskForALogin) {
  const IppAnswer created = Send("127.0.0.2", server_, Request(IPP_OP_CREATE_JOB, uri_, "alice"));
  ASSERT_EQ(created.status(), IPP_STATUS_OK);
  const int job = JobId(created);
  ASSERT_GT(job, 0);
  auto job_request = [&](ipp_op_t op, const std::string& user) {
    ipp_t* request = Request(op, uri_, user);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    return request;
  };
  EXPECT_EQ(Send("127.0.0.2", server_, job_request(IPP_OP_GET_JOB_ATTRIBUTES, "bob")).status(), IPP_STATUS_OK);
  EXPECT_EQ(Send("127.0.0.2", server_, job_request(IPP_OP_CANCEL_JOB, "bob")).http_status, 401);
  EXPECT_NE(server_.JobState("tape", job).state, IPP_JSTATE_CANCELED);
  const IppAnswer cancelled = Send("127.0.0.2", server_, job_request(IPP_OP_CANCEL_JOB, "alice"));
  EXPECT_EQ(cancelled.status(), IPP_STATUS_OK) << ippErrorString(cancelled.status());
  EXPECT_EQ(server_.WaitForJob("tape", job, 30).state, IPP_JSTATE_CANCELED);
}

// The subcommands change settings through the local socket (the printer
// was added that way), and the socket is the server's user's alone.
TEST_F(PrinterAppAccess, LocalSocketIsTheServerUsers) {
  const std::optional<printerapp::MediaSize> tape24 = printerapp::MediaSizeOf("tzS24mm");
  ASSERT_TRUE(tape24.has_value());
  ASSERT_NE(server_.PrinterAttribute("tape", "media-ready"), tape24->pwg_name);
  const testutil::RunResult r = server_.Run({"modify", "-d", "tape", "-o", "media-ready=" + tape24->pwg_name});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(server_.PrinterAttribute("tape", "media-ready"), tape24->pwg_name);
  // The server narrows it at its first turn after PAPPL made it.
  mode_t mode = 0;
  for (int i = 0; i < 100; ++i) {
    struct stat info {};
    ASSERT_EQ(::stat(server_.SocketPath().c_str(), &info), 0) << server_.SocketPath();
    mode = info.st_mode & 07777;
    if (mode == 0600) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(mode, 0600u);
}

// A login's PAM_RHOST (what pam_access and the like decide on) is the
// address the connection comes from, whatever Host: header the client
// writes: PAM's record of each login (tests/pam_record_rhost.cc) names the
// sending loopback address.
TEST(PrinterAppPamHost, RemoteHostIsTheConnectionsAddress) {
  const testutil::PrivateLogins logins("labelprinting", {{"alice", "pw-alice", true}}, kRhostModule);
  ASSERT_EQ(logins.missing(), "") << "scripts/deps.sh installs libpam-wrapper and libnss-wrapper";
  PrinterAppServer server(kApp);
  for (const std::string& variable : logins.Environment()) server.AddEnv(variable);
  ASSERT_TRUE(server.Start({"-o", "auth-service=" + logins.service()})) << server.error();
  ASSERT_TRUE(server.AddPrinter("tape", "lw4100dx")) << server.error();
  const std::string uri = server.PrinterUri("tape");
  const struct {
    const char* source;
    const char* host;  // the Host: header
  } cases[] = {
      {"127.0.0.1", "10.66.66.66"},
      {"127.0.0.2", "10.66.66.66:631"},
      {"127.0.0.3", "127.0.0.1"},
      {"127.0.0.2", "localhost"},
  };
  std::string expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " Host: " + c.host);
    for (const ipp_op_t op : {IPP_OP_PAUSE_PRINTER, IPP_OP_RESUME_PRINTER}) {
      const IppAnswer answer = Send(c.source, server, Request(op, uri, "alice"), "", "alice:pw-alice", c.host);
      ASSERT_EQ(answer.http_status, 200);
      EXPECT_EQ(answer.status(), IPP_STATUS_OK) << ippErrorString(answer.status());
      expected += std::string(c.source) + "\n";
    }
  }
  EXPECT_EQ(testutil::ReadFile(logins.rhosts_path()), expected);
}

}  // namespace
