// Requests far larger than any client sends, none needing a login, against
// a running label-printer-app: IPP requests with very many attributes or
// values, or more bytes than a request needs, and forms posted to the label
// preview with very many fields or a body past the form limit. Each is
// refused at once (client-error-request-entity-too-large, HTTP 413) instead
// of keeping a thread busy for minutes, and the server answers the next
// request. Requests of a size clients do send are still served.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/loopback_client.h"
#include "tests/printer_app_server.h"
#include "tests/testutil.h"

namespace {

using testutil::PrinterAppServer;

const std::string kApp = LABEL_PRINTER_APP_PATH;
// A refusal comes at once; the bound only catches a server that parses or
// works on and on.
constexpr double kAnswerSeconds = 10;

// The IPP status of the answer by name, "HTTP <code>" for another answer
// and "none" for no answer.
std::string IppOutcome(const PrinterAppServer& server, ipp_t* request) {
  const testutil::IppAnswer answer = testutil::IppFrom("127.0.0.1", server.port(), "/ipp/print/tape", request);
  ippDelete(request);
  if (answer.http_status == 0) return "none";
  if (answer.http_status != 200 || !answer.ipp) return "HTTP " + std::to_string(answer.http_status);
  return ippErrorString(answer.status());
}

ipp_t* PrinterRequest(const PrinterAppServer& server, ipp_op_t op) {
  ipp_t* request = ippNewRequest(op);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, server.PrinterUri("tape").c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "anyone");
  return request;
}

// Get-Printer-Attributes asking for `names`, over and over up to `count`.
ipp_t* AskFor(const PrinterAppServer& server, const std::vector<std::string>& names, size_t count) {
  ipp_t* request = PrinterRequest(server, IPP_OP_GET_PRINTER_ATTRIBUTES);
  std::vector<const char*> values;
  for (size_t i = 0; i < count; ++i) values.push_back(names[i % names.size()].c_str());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(count), nullptr,
                values.data());
  return request;
}

// Validate-Job with `attributes` job attributes of `values` keywords each.
ipp_t* ValidateWith(const PrinterAppServer& server, int attributes, int values) {
  ipp_t* request = PrinterRequest(server, IPP_OP_VALIDATE_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "image/pwg-raster");
  const std::vector<std::string> words(static_cast<size_t>(values), "one-value");
  std::vector<const char*> pointers;
  for (const std::string& word : words) pointers.push_back(word.c_str());
  for (int i = 0; i < attributes; ++i) {
    const std::string name = "x-test-" + std::to_string(i);
    ippAddStrings(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, name.c_str(), values, nullptr, pointers.data());
  }
  return request;
}

// Validate-Job carrying `count` octetString values of 30,000 bytes.
ipp_t* ValidateWithBytes(const PrinterAppServer& server, int count) {
  ipp_t* request = PrinterRequest(server, IPP_OP_VALIDATE_JOB);
  const std::string bytes(30000, 'b');
  for (int i = 0; i < count; ++i) {
    const std::string name = "x-bytes-" + std::to_string(i);
    ippAddOctetString(request, IPP_TAG_JOB, name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  }
  return request;
}

// The HTTP status of an answer, "none" for no answer.
std::string HttpOutcome(const std::string& answer) {
  return answer.size() > 12 && answer.starts_with("HTTP/1.") ? answer.substr(9, 3) : "none";
}

// A form POSTed to the preview of the label page with `body` as its data.
std::string PostPreview(const PrinterAppServer& server, const std::string& body) {
  return HttpOutcome(testutil::HttpFrom(
      "127.0.0.1", server.port(),
      "POST /tape/label.png HTTP/1.0\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
}

// The preview's own fields, then `extra` more of one letter each.
std::string PreviewForm(int extra) {
  std::string body = "code=none&data=&text=A1";
  for (int i = 0; i < extra; ++i) body += "&f" + std::to_string(i) + "=1";
  return body;
}

struct Case {
  const char* name;
  std::function<std::string(const PrinterAppServer&)> send;
  const char* outcome;
};

class PrinterAppRequestLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start({"-o", "auth-service=none"})) << server_.error();
    ASSERT_TRUE(server_.AddPrinter("tape", "lw4100dx")) << server_.error();
  }

  // Sends each case, checks its outcome and time, and that the server
  // answers the next request.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(c.send(server_), c.outcome);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      EXPECT_LT(took.count(), kAnswerSeconds);
      EXPECT_EQ(server_.PrinterAttribute("tape", "printer-state"), "idle");
    }
  }

  PrinterAppServer server_{kApp};
};

TEST_F(PrinterAppRequestLimits, OverLargeRequestsAreRefusedAtOnce) {
  const std::string too_large = "client-error-request-entity-too-large";
  Check({
      {"requested-attributes: \"all\" 20,000 times",
       [](const PrinterAppServer& s) { return IppOutcome(s, AskFor(s, {"all"}, 20000)); }, too_large.c_str()},
      {"requested-attributes: 300 values",
       [](const PrinterAppServer& s) {
         return IppOutcome(s, AskFor(s, {"printer-description", "job-template", "media-col-database"}, 300));
       },
       too_large.c_str()},
      {"2,000 attributes", [](const PrinterAppServer& s) { return IppOutcome(s, ValidateWith(s, 2000, 1)); },
       too_large.c_str()},
      {"an attribute of 5,000 values",
       [](const PrinterAppServer& s) { return IppOutcome(s, ValidateWith(s, 1, 5000)); }, too_large.c_str()},
      {"1.2 MB of attributes", [](const PrinterAppServer& s) { return IppOutcome(s, ValidateWithBytes(s, 40)); },
       too_large.c_str()},
      {"a form of 20,000 fields", [](const PrinterAppServer& s) { return PostPreview(s, PreviewForm(20000)); },
       "413"},
      {"a form of 3 MB",
       [](const PrinterAppServer& s) { return PostPreview(s, "code=none&data=&text=" + std::string(3000000, 'A')); },
       "413"},
      {"a form announcing 100 MB",
       [](const PrinterAppServer& s) {
         return HttpOutcome(testutil::HttpFrom(
             "127.0.0.1", s.port(),
             "POST /tape/label.png HTTP/1.0\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
             "Content-Length: 100000000\r\n\r\ncode=none&"));
       },
       "413"},
      {"a chunked form of 3 MB",
       [](const PrinterAppServer& s) {
         std::string request =
             "POST /tape/label.png HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
             "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
         const std::string chunk(100000, 'A');
         for (int i = 0; i < 30; ++i) request += "186a0\r\n" + chunk + "\r\n";
         return HttpOutcome(testutil::HttpFrom("127.0.0.1", s.port(), request + "0\r\n\r\n"));
       },
       "413"},
  });
}

// Requests as large as clients send (and somewhat larger) are answered.
TEST_F(PrinterAppRequestLimits, RequestsOfUsualSizesAreServed) {
  Check({
      {"requested-attributes: 200 values",
       [](const PrinterAppServer& s) {
         return IppOutcome(s, AskFor(s, {"printer-name", "printer-state", "media-ready", "printer-description"}, 200));
       },
       "successful-ok"},
      {"a form of 1,000 fields", [](const PrinterAppServer& s) { return PostPreview(s, PreviewForm(1000)); }, "200"},
      {"a form of 1 MB",
       [](const PrinterAppServer& s) { return PostPreview(s, PreviewForm(0) + "&pad=" + std::string(1000000, 'A')); },
       "200"},
  });
}

}  // namespace
