// IPP requests to one printer object through libcups.
#include "labelprint/ipp_target.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "labelprint/connect_failure.h"

namespace labelprint {
namespace {

// The reason libcups gives for the last request, with its status.
std::string LastError() {
  // libcups keeps the outcome of the last request, so this must run before another request
  // replaces it. An empty text falls back to the standard wording for the status code, so a
  // message does not end after its colon.
  const char* text = cupsLastErrorString();
  std::string reason = text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError());
  return reason;
}

// Whether the last request failed because nothing answered it.
bool NothingAnswered() {
  // libcups reports a connection that failed or timed out through IPP status codes too, so these
  // three are sorted out from the answers a printer gives when it refuses.
  const ipp_status_t status = cupsLastError();
  return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL ||
         status == IPP_STATUS_ERROR_TIMEOUT;
}

}  // namespace

IppTarget::~IppTarget() {
  // http_ stays null when no open was tried, when the URI or queue name was turned down, or when
  // the connection failed.
  if (http_ != nullptr) httpClose(http_);
}

// Shared last step of OpenUri and OpenQueue. Expects one open per object: http_ is simply
// overwritten, and the destructor closes only the connection it holds then.
DestinationError IppTarget::Connect(const std::string& host, int port, http_encryption_t encryption,
                                    const std::string& what, std::string* detail) {
  // Cleared so that errno after a failure holds nothing older than this attempt.
  errno = 0;
  // Any address family, blocking mode, and at most 30000 ms to connect.
  http_ = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, encryption, 1, 30000, nullptr);
  if (http_ == nullptr) {
    *detail = "cannot reach " + what + ": " + ConnectFailure(host, port);
    return DestinationError::kUnreachable;
  }
  return DestinationError::kNone;
}

DestinationError IppTarget::OpenUri(const std::string& uri, std::string* detail) {
  name_ = "the printer at " + uri;
  char scheme[32], userpass[256], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, userpass, sizeof userpass, host,
                      sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK ||
      (std::strcmp(scheme, "ipp") != 0 && std::strcmp(scheme, "ipps") != 0) || host[0] == '\0') {
    *detail = "\"" + uri + "\" is no ipp:// or ipps:// printer URI";
    return DestinationError::kUnknownQueue;
  }
  printer_uri_ = uri;
  resource_ = resource;
  // ipps starts with TLS at once; plain ipp goes over to it only when the server asks.
  return Connect(host, port,
                 std::strcmp(scheme, "ipps") == 0 ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED, name_,
                 detail);
}

DestinationError IppTarget::OpenQueue(const std::string& queue, std::string* detail) {
  // "Tape/draft" becomes "Tape"; without a slash, find gives npos and the whole name is kept.
  // "/draft" leaves nothing and is turned down below.
  queue_ = queue.substr(0, queue.find('/'));
  name_ = "the queue " + queue_;
  if (queue_.empty()) {
    *detail = "no queue name was given";
    return DestinationError::kUnknownQueue;
  }
  char uri[HTTP_MAX_URI];
  // The URI only names the queue to the scheduler, so it says localhost wherever the scheduler
  // runs; the connection itself goes to cupsServer(). Port 0 leaves the port out.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   queue_.c_str());
  printer_uri_ = uri;
  resource_ = "/printers/" + queue_;
  const std::string server = cupsServer();
  return Connect(server, ippPort(), cupsEncryption(), "the CUPS scheduler at " + server, detail);
}

// On kNone `*response` is set and the caller's to delete; on every error it is null. The request
// needs no ippDelete here, because cupsDoRequest frees it.
DestinationError IppTarget::GetAttributes(const std::vector<const char*>& names, ipp_t** response,
                                          std::string* detail) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri_.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(names.size()),
                nullptr, names.data());
  *response = cupsDoRequest(http_, request, resource_.c_str());
  const ipp_status_t status = cupsLastError();
  // IPP's success codes run up to this one, so an answer that ignored or substituted some
  // attributes still counts.
  if (status <= IPP_STATUS_OK_EVENTS_COMPLETE && *response != nullptr) return DestinationError::kNone;
  // A refusal can come with a response of its own, which is freed here; ippDelete accepts null.
  ippDelete(*response);
  *response = nullptr;
  if (status == IPP_STATUS_ERROR_NOT_FOUND) {
    *detail = (queue_.empty() ? name_ + " does not exist" : "the scheduler has no queue " + queue_) + " (" +
              LastError() + ")";
    return DestinationError::kUnknownQueue;
  }
  if (NothingAnswered()) {
    *detail = "no answer from " + name_ + ": " + LastError();
    return DestinationError::kUnreachable;
  }
  *detail = name_ + " refused the request for its attributes: " + LastError();
  return DestinationError::kRefused;
}

// ippNewRequest has already put the charset and language first, and IPP wants the printer's URI
// right after them. The caller adds further operation attributes before any job attributes, to
// keep each group in one piece.
ipp_t* IppTarget::NewPrintJob(const std::string& title, const char* format) const {
  ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri_.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format);
  return request;
}

DestinationError IppTarget::Print(ipp_t* request, const std::string& document, std::string* detail) {
  // The body's length is the request's and the document's: PAPPL reads a
  // raster document straight from the body and finds its end only there.
  http_status_t status = cupsSendRequest(http_, request, resource_.c_str(), ippLength(request) + document.size());
  size_t sent = 0;
  // HTTP_STATUS_CONTINUE means the server still wants data; any other status ends the sending
  // early. A document of 150000 bytes goes out as 65536, 65536 and 18928.
  while (status == HTTP_STATUS_CONTINUE && sent < document.size()) {
    const size_t chunk = std::min<size_t>(document.size() - sent, 65536);
    status = cupsWriteRequestData(http_, document.data() + sent, chunk);
    sent += chunk;
  }
  // The answer is read only after the whole document went out. Unlike cupsDoRequest,
  // cupsSendRequest leaves the request to its caller, hence the ippDelete on both the good and the
  // failed path.
  ipp_t* response = status == HTTP_STATUS_CONTINUE ? cupsGetResponse(http_, resource_.c_str()) : nullptr;
  ippDelete(request);
  if (status != HTTP_STATUS_CONTINUE) {
    ippDelete(response);
    // HTTP_STATUS_ERROR is libcups's mark for a broken connection; other statuses are the server's
    // own HTTP answer, so they count as a refusal.
    const bool lost = status == HTTP_STATUS_ERROR;
    *detail = (lost ? "the connection to " + name_ + " broke off: " : name_ + " refused the job: ") +
              httpStatus(status) + " (" + LastError() + ")";
    return lost ? DestinationError::kUnreachable : DestinationError::kRefused;
  }
  // The HTTP exchange can succeed while the printer still turns the job down, which shows only in
  // the IPP status.
  const ipp_status_t ipp_status = cupsLastError();
  ippDelete(response);
  if (ipp_status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    *detail = name_ + " refused the job: " + LastError();
    return DestinationError::kRefused;
  }
  return DestinationError::kNone;
}

}  // namespace labelprint
