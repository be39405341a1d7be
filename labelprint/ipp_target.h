// One IPP printer object and the connection to it: a printer's own URI
// (ipp://, ipps://) or a queue of the CUPS scheduler that libcups finds
// (CUPS_SERVER, client.conf, the local socket). Its requests report
// errors as labelprint's destination errors, each with its detail.
#pragma once

#include <cups/cups.h>

#include <string>
#include <vector>

#include "labelprint/destination.h"

namespace labelprint {

class IppTarget {
 public:
  IppTarget() = default;
  ~IppTarget();
  IppTarget(const IppTarget&) = delete;
  IppTarget& operator=(const IppTarget&) = delete;

  // Connects to the printer of an ipp:// or ipps:// URI.
  DestinationError OpenUri(const std::string& uri, std::string* detail);
  // Connects to the scheduler for its queue `queue` (an instance after
  // "/" is the queue's).
  DestinationError OpenQueue(const std::string& queue, std::string* detail);

  // Get-Printer-Attributes of the named attributes; the caller deletes
  // `*response`. An unknown printer or queue gives kUnknownQueue.
  DestinationError GetAttributes(const std::vector<const char*>& names, ipp_t** response, std::string* detail);

  // A Print-Job request for this printer with the operation attributes
  // every job has; the caller adds the job's own and hands it to Print.
  ipp_t* NewPrintJob(const std::string& title, const char* format) const;
  // Sends the request (deleted here) with the document, with its length,
  // and checks the answer.
  DestinationError Print(ipp_t* request, const std::string& document, std::string* detail);

  http_t* http() const { return http_; }
  const std::string& queue() const { return queue_; }
  // The name the user gave, for messages.
  const std::string& name() const { return name_; }

 private:
  DestinationError Connect(const std::string& host, int port, http_encryption_t encryption, const std::string& what,
                           std::string* detail);

  http_t* http_ = nullptr;
  std::string name_;         // "the printer at ipp://..." or "the queue Q"
  std::string printer_uri_;
  std::string resource_;
  std::string queue_;        // a CUPS queue's name, empty for a URI
};

}  // namespace labelprint
