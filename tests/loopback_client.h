// HTTP and IPP requests to a server on 127.0.0.1 sent from another
// loopback address (127.0.0.2, say): to the server they come from another
// address of the machine, as another computer's would, while the traffic
// stays on loopback. libcups cannot choose the address it sends from, so
// the requests are written here by hand.
//
//   const std::string page = testutil::HttpFrom("127.0.0.2", port, "GET / HTTP/1.0\r\n\r\n");
//   testutil::IppAnswer answer = testutil::IppFrom("127.0.0.2", port, "/ipp/print/tape", request);
//   answer.http_status   // 200, or 401 when a login is asked for
#pragma once

#include <cups/ipp.h>

#include <memory>
#include <string>

namespace testutil {

// One HTTP/1.0 exchange from `source` to 127.0.0.1:port; the whole
// answer, "" when there is none.
std::string HttpFrom(const std::string& source, int port, const std::string& request);

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

struct IppAnswer {
  int http_status = 0;                      // 0: no answer
  std::unique_ptr<ipp_t, IppDeleter> ipp;  // the IPP response, when there is one
  ipp_status_t status() const { return ipp ? ippGetStatusCode(ipp.get()) : IPP_STATUS_ERROR_INTERNAL; }
};

// POSTs `request` (and `document` after it) to `resource`; `login` is
// "user:password" for an HTTP Basic login, "" for none; `host` is the Host:
// header's value, "" for localhost:PORT.
IppAnswer IppFrom(const std::string& source, int port, const std::string& resource, ipp_t* request,
                  const std::string& document = "", const std::string& login = "", const std::string& host = "");

}  // namespace testutil
