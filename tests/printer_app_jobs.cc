// Jobs and operations of a running label-printer-app over IPP, and the
// documents its restart, shutdown and history tests print.
#include "tests/printer_app_jobs.h"

#include <cups/cups.h>

#include <cstdint>
#include <map>

#include "tests/ghostscript_pdf.h"

namespace testutil {
namespace {

// One request on a connection of its own; the answer, or null.
ipp_t* Send(const PrinterAppServer& server, ipp_t* request) {
  // A blocking connect in plain HTTP that gives up after 30 seconds (30000 ms), over IPv4 or IPv6,
  // whichever localhost resolves to.
  http_t* http =
      httpConnect2("localhost", server.port(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
  if (http == nullptr) {
    // cupsDoRequest() frees the request it is given, even when it fails. This path never gets
    // there, so the request is freed here; callers can then treat it as gone whatever Send()
    // returns.
    ippDelete(request);
    return nullptr;
  }
  // The same resource path serves every printer; the printer-uri inside the request picks the one
  // that is meant.
  ipp_t* response = cupsDoRequest(http, request, "/ipp/print");
  httpClose(http);
  return response;
}

// The common head of the requests here. ippNewRequest() puts charset and language first, and the
// target printer-uri has to follow them, so operation attributes of a single request (job-id,
// which-jobs) are added only after this returns. The caller owns the result until Send() takes it.
ipp_t* Request(const PrinterAppServer& server, const std::string& printer, ipp_op_t op) {
  ipp_t* request = ippNewRequest(op);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, server.PrinterUri(printer).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "test");
  return request;
}

// Takes ownership of the answer and frees it, so it must not be used afterwards. Success is status
// 0 to 2 (ok, ok with attributes ignored, ok with conflicting ones); a missing answer counts as
// refused, and ippDelete() accepts null.
bool Taken(ipp_t* response) {
  const bool taken = response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
  ippDelete(response);
  return taken;
}

// kAll shares the return after the switch, which keeps a value for every path without a default
// label.
const char* Keyword(WhichJobs which) {
  switch (which) {
    case WhichJobs::kCompleted:
      return "completed";
    case WhichJobs::kNotCompleted:
      return "not-completed";
    case WhichJobs::kAll:
      break;
  }
  return "all";
}

}  // namespace

std::optional<std::vector<ListedJob>> ListJobs(const PrinterAppServer& server, const std::string& printer,
                                               WhichJobs which) {
  ipp_t* request = Request(server, printer, IPP_OP_GET_JOBS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, Keyword(which));
  static const char* const kWanted[] = {"job-id", "job-state", "job-impressions-completed"};
  // The count 3 has to match the entries of kWanted. Each name asked for here needs its own branch
  // in the loop below.
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, kWanted);
  ipp_t* response = Send(server, request);
  // No answer and a refusal both give nullopt, which keeps them apart from an empty list: a
  // printer that answered but has no such jobs.
  if (response == nullptr || ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
    ippDelete(response);
    return std::nullopt;
  }
  std::vector<ListedJob> jobs;
  // The answer is one flat run of attributes, with nameless separators between the job groups. A
  // job-id opens a new entry and what follows fills it: id 4, state 9, id 5, state 3 gives two
  // entries, {4, 9, -1} and {5, 3, -1}. This relies on job-id leading its group.
  for (ipp_attribute_t* attr = ippFirstAttribute(response); attr != nullptr;
       attr = ippNextAttribute(response)) {
    const char* name = ippGetName(attr);
    if (ippGetGroupTag(attr) != IPP_TAG_JOB || name == nullptr) continue;
    const std::string key = name;
    if (key == "job-id") jobs.push_back({ippGetInteger(attr, 0), 0, -1});
    // Before the first job-id there is no entry to fill, and back() on an empty vector is
    // undefined.
    if (jobs.empty()) continue;
    if (key == "job-state") jobs.back().state = ippGetInteger(attr, 0);
    if (key == "job-impressions-completed") jobs.back().impressions_completed = ippGetInteger(attr, 0);
  }
  ippDelete(response);
  return jobs;
}

bool PrinterOperation(const PrinterAppServer& server, const std::string& printer, ipp_op_t op) {
  // Ownership passes inwards out: Request() makes the request, Send() uses it up, Taken() frees
  // the answer.
  return Taken(Send(server, Request(server, printer, op)));
}

bool JobOperation(const PrinterAppServer& server, const std::string& printer, ipp_op_t op, int job_id) {
  ipp_t* request = Request(server, printer, op);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  return Taken(Send(server, request));
}

JobAnswer AskJob(const PrinterAppServer& server, const std::string& printer, int job_id) {
  ipp_t* request = Request(server, printer, IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  ipp_t* response = Send(server, request);
  JobAnswer answer;
  // The default answer goes back with answered false, so a test can tell a failed query from a job
  // whose attributes are merely absent.
  if (response == nullptr || ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
    ippDelete(response);
    return answer;
  }
  answer.answered = true;
  std::map<std::string, int> seen;
  for (ipp_attribute_t* attr = ippFirstAttribute(response); attr != nullptr;
       attr = ippNextAttribute(response)) {
    const char* name = ippGetName(attr);
    if (ippGetGroupTag(attr) != IPP_TAG_JOB || name == nullptr) continue;
    // Reported at the second sighting only, so a name that comes three times is still listed once.
    if (++seen[name] == 2) answer.repeated.emplace_back(name);
    // The first value wins; a repeat never overwrites state or uuid.
    if (seen[name] > 1) continue;
    const std::string key = name;
    if (key == "job-state") answer.state = ippGetInteger(attr, 0);
    if (key == "job-uuid") answer.uuid = ippGetString(attr, 0, nullptr);
  }
  ippDelete(response);
  return answer;
}

std::string LabelsPdf(const TempDir& dir, int labels) {
  const std::string pdf = dir / ("labels" + std::to_string(labels) + ".pdf");
  // Page sizes are in points, 72 to the inch: 85 x 34 points are 30 x 12 mm. The for loop leaves
  // the page number on the stack, and cvs turns it into the text that show draws.
  PdfOfPostScript("<< /PageSize [85 34] >> setpagedevice\n"
                  "/Helvetica findfont 14 scalefont setfont\n"
                  "1 1 " + std::to_string(labels) + " {\n"
                  "  4 10 moveto 10 string cvs show\n"
                  "  2 setlinewidth 2 2 moveto 80 30 lineto stroke 60 4 moveto 80 4 lineto stroke\n"
                  "  showpage\n"
                  "} for\n",
                  dir / "labels.ps", pdf);
  return ReadFile(pdf);
}

std::string OneLabelPng(const TempDir& dir) {
  // 70 dots across, 200 lines: a label of the 12 mm tape's printable width.
  const std::string ppm = dir / "label.ppm";
  WriteFile(ppm, BarPageImage(70, 200));
  // The single quotes keep a path with blanks in one piece; a path holding a single quote would
  // break the command. The shell's status is that of pnmtopng, and the PNG arrives on standard
  // output.
  const RunResult r = RunProgram("/bin/sh", {"sh", "-c", "pnmtopng < '" + ppm + "'"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

namespace {

// The size of the whole sheet at `at`, 0 when there is none.
size_t SheetSize(const std::string& stream, size_t at) {
  // Both the command start and its four size bytes (offsets 4 to 7) must be present before they
  // are read.
  if (at + 8 > stream.size()) return 0;
  uint32_t size = 0;
  // Little-endian, so the highest byte goes in first: 2C 01 00 00 gives 300. The cast stops a byte
  // of 0x80 or more from being sign-extended over the bits already gathered.
  for (int k = 3; k >= 0; --k) size = size << 8 | static_cast<uint8_t>(stream[at + 4 + k]);
  // The size counts from the sheet's first byte. A sheet cut short gives 0, as does a stated size
  // of 0, and 0 is what ends the loops of the callers.
  return at + size > stream.size() ? 0 : size;
}

}  // namespace

size_t SheetCount(const std::string& stream) {
  size_t count = 0;
  // A 700-byte stream whose sheets each state 300 bytes counts 2: the third would end at 900, past
  // the stream.
  for (size_t at = 0, size = 0; (size = SheetSize(stream, at)) != 0; at += size) ++count;
  return count;
}

std::vector<std::string> JobStreams(const std::string& stream) {
  std::vector<std::string> jobs;
  size_t start = 0, at = 0;
  for (size_t size = 0; (size = SheetSize(stream, at)) != 0;) {
    at += size;
    // A sheet is at least one byte long here, so at - 1 is valid. Only a sheet's last byte is
    // looked at, since 0x1A may also occur within raster data. Two 300-byte sheets with 0x1A
    // ending just the second make one job of 600 bytes.
    if (stream[at - 1] == '\x1A') {
      jobs.push_back(stream.substr(start, at - start));
      start = at;
    }
  }
  // Keeps an unfinished job or a cut sheet visible to the test; the pieces joined together are
  // always the whole input.
  if (start < stream.size()) jobs.push_back(stream.substr(start));
  return jobs;
}

}  // namespace testutil
