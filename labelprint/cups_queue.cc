// A CUPS queue's kind, read from the PPD the scheduler serves, and the
// job each kind takes.
#include "labelprint/cups_queue.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "imaging/media_sizes.h"
#include "labelprint/ipp_target.h"
#include "labelprint/ppd_facts.h"
#include "labelprint/printer_stream.h"
#include "labelprint/pwg_job.h"

namespace labelprint {
namespace {

// The queue's PPD as the scheduler serves it, kept in memory; an empty
// text for a queue without one. False when it cannot be held.
bool FetchPpd(IppTarget* target, std::string* ppd, std::string* detail) {
  ppd->clear();
  const int fd = memfd_create("labelprint-ppd", MFD_CLOEXEC);
  if (fd < 0) {
    *detail = std::string("cannot hold the queue's PPD: ") + std::strerror(errno);
    return false;
  }
  const std::string resource = "/printers/" + target->queue() + ".ppd";
  const http_status_t status = cupsGetFd(target->http(), resource.c_str(), fd);
  bool read_all = status == HTTP_STATUS_OK && lseek(fd, 0, SEEK_SET) == 0;
  char buffer[8192];
  while (read_all) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) read_all = false;
    if (got <= 0) break;
    ppd->append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  if (!read_all) ppd->clear();
  return true;
}

DestinationError OpenQueue(IppTarget* target, const std::string& queue, PpdFacts* facts, std::string* detail) {
  DestinationError error = target->OpenQueue(queue, detail);
  if (error != DestinationError::kNone) return error;
  // Asked first so that an unknown queue says so before its PPD is asked.
  ipp_t* attrs = nullptr;
  error = target->GetAttributes({"printer-name"}, &attrs, detail);
  ippDelete(attrs);
  if (error != DestinationError::kNone) return error;
  std::string ppd;
  if (!FetchPpd(target, &ppd, detail)) return DestinationError::kRefused;
  *facts = ReadPpdFacts(ppd);
  return DestinationError::kNone;
}

}  // namespace

DestinationError AskQueueTape(const std::string& queue, const labelimaging::Tape** tape, std::string* detail) {
  IppTarget target;
  PpdFacts facts;
  const DestinationError error = OpenQueue(&target, queue, &facts, detail);
  if (error != DestinationError::kNone) return error;
  // The PPD's default size: this driver set's names its tape, a driverless
  // queue's names its dimensions ("18x50mm"). CUPS reports no media of
  // its own for a queue made with lpadmin -m everywhere.
  pwg_media_t* size = pwgMediaForPPD(facts.default_page_size.c_str());
  const labelimaging::Tape* found = labelimaging::TapeOfMedia(
      facts.default_page_size, size != nullptr ? size->width : 0, facts.default_media_type == "HeatShrinkTube");
  if (found != nullptr) {
    *tape = found;
    return DestinationError::kNone;
  }
  if (!facts.ours) return AskPrinterTape(&target, true, tape, detail);
  *detail = "the default page size \"" + facts.default_page_size + "\" of " + target.name() + " is no tape";
  return DestinationError::kNoTape;
}

DestinationError SendQueueLabels(const std::string& queue, const LabelBatch& batch, std::string* detail) {
  IppTarget target;
  PpdFacts facts;
  const DestinationError error = OpenQueue(&target, queue, &facts, detail);
  if (error != DestinationError::kNone) return error;
  if (!facts.ours) {
    // Raster the queue's printer takes goes to it as it is, so that no
    // filter scales or moves the labels: PWG raster, else Apple raster
    // (CUPS's PPD of an IPP Everywhere printer that takes both names only
    // URF). Raster the printer does not take is CUPS's to convert.
    if (facts.PassesOn("image/pwg-raster")) return SendPwgJob(&target, batch, RasterFormat::kPwg, true, detail);
    if (facts.PassesOn("image/urf")) return SendPwgJob(&target, batch, RasterFormat::kApple, true, detail);
    return SendPwgJob(&target, batch, RasterFormat::kPwg, false, detail);
  }
  // The queue's own filter is left out: the job is the printer's bytes,
  // made here by the same job layer.
  std::string stream;
  if (!MakePrinterStream(batch, &stream, detail)) return DestinationError::kRefused;
  return target.Print(target.NewPrintJob(batch.title, "application/vnd.cups-raw"), stream, detail);
}

}  // namespace labelprint
