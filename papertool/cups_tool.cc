// tzpapertoolcups: PPD edits, setting the queue up again, argument reading.
#include "papertool/cups_tool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/file_util.h"
#include "papertool/format_file.h"
#include "papertool/run_program.h"

namespace papertool {
namespace {

constexpr size_t kPrinterNameMax = 1005;  // keeps "<ppd dir>/NAME.ppd" within 1024 bytes
constexpr size_t kValueMax = 32;

constexpr const char* kAcceptedModels[] = {"lw4100dx", "lwv300", "lwv350", "lwv150a",
                                           "lwv110ax", "lwv100", "lwe500", "lw12s"};

constexpr const char* kDefaultKeywords[] = {"*DefaultPageSize:", "*DefaultPageRegion:",
                                            "*DefaultImageableArea:", "*DefaultPaperDimension:"};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Copies the PPD file into a fresh edited copy, line by line through `edit`.
// Gives CUPS_OK, or CUPS_CANNOT_OPEN with the reason in the context.
template <typename Edit>
int WriteEditedPpd(const std::string& ppdPath, CupsToolContext* pContext, Edit edit) {
  fileutil::UniqueFile in(std::fopen(ppdPath.c_str(), "re"));
  if (!in) {
    pContext->nOpenErrno = errno;
    return CUPS_CANNOT_OPEN;
  }
  fileutil::UniqueFd out(fileutil::CreateFreshFile(pContext->tmpPpdPath.c_str(), O_WRONLY, 0600));
  if (!out.valid()) {
    pContext->nOpenErrno = errno;
    return CUPS_CANNOT_OPEN;
  }
  std::string line, text;
  while (ReadWholeLine(in.get(), &line)) {
    text.clear();
    edit(line, &text);
    if (!fileutil::WriteAll(out.get(), text)) {
      pContext->nOpenErrno = errno;
      return CUPS_CANNOT_OPEN;
    }
  }
  if (std::ferror(in.get())) {
    pContext->nOpenErrno = EIO;
    return CUPS_CANNOT_OPEN;
  }
  if (!out.Close()) {
    pContext->nOpenErrno = errno;
    return CUPS_CANNOT_OPEN;
  }
  return CUPS_OK;
}

// A queue that could not be set up again is never reported as done.
int QueueNotSetUp() {
  std::fputs("failed\n", stdout);
  return CUPS_QUEUE_NOT_SET_UP;
}

bool RunCupsProgram(std::vector<std::string> args, int nStdoutFd = -1) {
  RunRequest request;
  request.program = args[0];
  request.args = std::move(args);
  request.bSearchPath = true;
  request.nStdoutFd = nStdoutFd;
  return RunAndWait(request);
}

bool IsSpecIdCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

bool IsSafeSpecId(std::string_view id) {
  for (char c : id) {
    if (!IsSpecIdCharacter(c)) return false;
  }
  return true;
}

}  // namespace

void DeletePpdLine(std::string_view line, std::string_view id, std::string* pOut) {
  if (line.find(id) == std::string_view::npos) {
    pOut->append(line);
    return;
  }
  for (const char* keyword : kDefaultKeywords) {
    if (line.find(keyword) != std::string_view::npos) {
      pOut->append(keyword).append("\t").append(kDefaultPageSizeName).append("\n");
      return;
    }
  }
}

PpdAddEntries MakePpdAddEntries(std::string_view id, std::string_view name, int64_t nPrintableDots,
                                int64_t nLengthMm) {
  std::string key(id);
  key.append("/").append(name);
  const double lengthPoints = LengthPoints(nLengthMm);
  char values[256];
  PpdAddEntries entries;
  entries.pageSize = "*PageSize " + key + ":\t\"          \"\n";
  entries.pageRegion = "*PageRegion " + key + ":\t\t\"          \"\n";
  std::snprintf(values, sizeof values, ":\t\"%.2f %.2f %.2f %.2f\"\n", 0.0, 0.0,
                PrintableWidthPoints(nPrintableDots), lengthPoints);
  entries.imageableArea = "*ImageableArea " + key + values;
  std::snprintf(values, sizeof values, ":\t\"%.2f %.2f\"\n", PaperWidthPoints(nPrintableDots), lengthPoints);
  entries.paperDimension = "*PaperDimension " + key + values;
  return entries;
}

void AddPpdLine(std::string_view line, const PpdAddEntries& entries, PpdAddState* pState, std::string* pOut) {
  if (StartsWith(line, "*CloseUI: *PageSize")) {
    pOut->append(entries.pageSize);
  } else if (StartsWith(line, "*CloseUI: *PageRegion")) {
    pOut->append(entries.pageRegion);
  } else if (!pState->bImageableAreaWritten && StartsWith(line, "*ImageableArea")) {
    pOut->append(entries.imageableArea);
    pState->bImageableAreaWritten = true;
  } else if (!pState->bPaperDimensionWritten && StartsWith(line, "*PaperDimension")) {
    pOut->append(entries.paperDimension);
    pState->bPaperDimensionWritten = true;
  }
  pOut->append(line);
}

bool ExtractDeviceUri(std::string_view firstLine, std::string* pUri) {
  constexpr std::string_view kKey = "device-uri=";
  size_t at = firstLine.find(kKey);
  if (at == std::string_view::npos) return false;
  std::string_view rest = firstLine.substr(at + kKey.size());
  rest = rest.substr(0, rest.find_first_of(" \n"));
  // An empty URI cannot set the queue up again; the queue is left alone.
  if (rest.empty()) return false;
  pUri->assign(rest);
  return true;
}

int DeleteLabelFormat(const CupsLabelRequest& request, CupsToolContext* pContext) {
  std::string id;
  // A PPD file that cannot be opened is reported by the copy below.
  if (FindLabelFormat(request.ppdPath, request.name, true, &id) == FIND_NOT_FOUND) return CUPS_NOT_FOUND;
  int rc = WriteEditedPpd(request.ppdPath, pContext,
                          [&id](std::string_view line, std::string* pOut) { DeletePpdLine(line, id, pOut); });
  if (rc != CUPS_OK) return rc;
  return RecreateQueue(pContext->tmpPpdPath, pContext);
}

int AddLabelFormat(const CupsLabelRequest& request, const ClockReading& clock, CupsToolContext* pContext) {
  const std::string id = !request.givenId.empty()
                             ? request.givenId
                             : FormLabelFormatId("", request.name.size(), request.nWidth, request.nLength, clock);
  const PpdAddEntries entries = MakePpdAddEntries(id, request.name, request.nPrintableDots, request.nLength);
  PpdAddState state;
  int rc = WriteEditedPpd(request.ppdPath, pContext, [&entries, &state](std::string_view line, std::string* pOut) {
    AddPpdLine(line, entries, &state, pOut);
  });
  if (rc != CUPS_OK) return rc;
  return RecreateQueue(pContext->tmpPpdPath, pContext);
}

int RecreateQueue(const std::string& editedCopyPath, CupsToolContext* pContext) {
  // "-p" reads the queue's options without making it the user's default
  // printer, which "-d" would.
  fileutil::UniqueFd capture(fileutil::CreateFreshFile(pContext->uriPath.c_str(), O_RDWR, 0600));
  if (!capture.valid()) {
    pContext->nOpenErrno = errno;
    return CUPS_CANNOT_OPEN;
  }
  if (!RunCupsProgram({"lpoptions", "-p", pContext->printer}, capture.get())) return QueueNotSetUp();

  char buf[kLineBufferSize];
  ssize_t n = -1;
  if (::lseek(capture.get(), 0, SEEK_SET) == 0) n = fileutil::ReadFull(capture.get(), buf, sizeof buf - 1);
  if (n < 0) {
    pContext->nOpenErrno = errno;
    return CUPS_CANNOT_OPEN;
  }
  std::string_view first(buf, static_cast<size_t>(n));
  first = first.substr(0, first.find('\n'));
  std::string uri;
  if (!ExtractDeviceUri(first, &uri)) return QueueNotSetUp();

  if (!RunCupsProgram({"lpadmin", "-x", pContext->printer})) return QueueNotSetUp();
  if (!RunCupsProgram({"lpadmin", "-p", pContext->printer, "-E", "-v", uri, "-P", editedCopyPath})) {
    return QueueNotSetUp();
  }
  return CUPS_OK;
}

void ShowCupsUsage() {
  std::printf(
      "===========================\n"
      " CUPS Paper Size Tool (%s)\n"
      " Usage: tzpapertoolcups -P Printer Name [-n add a Lable Format Name (<=%d bytes) -w Media "
      "Width(unit:mm) -h Media Height(unit:mm)]/[-d delete Lable Format Name]\n"
      " For example:\n"
      " 1. Add a new Label Format with \"New Label Format\" name and 29mm width and 70mm length:\n"
      "\t\"tzpapertoolcups -P LW-V3xx -n New\\ Label\\ Format -w 29 -h 70\" [enter]\n\n"
      " 2. Remove the Label Format with \"New Label Format\" name:\n"
      "\t\"tzpapertoolcups -P LW-V3xx -d New\\ Label\\ Format\" [enter]\n\n"
      "===========================\n",
      "v 0.2", kLabelNameMax);
}

int RunCupsTool(int argc, const char* const* argv, const CupsToolPaths& paths) {
  const char* self = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  bool bModel = false;
  for (const char* model : kAcceptedModels) bModel = bModel || std::strstr(self, model) != nullptr;
  if (!bModel) {
    std::printf("%s is invalid.\n\n", self);
    return 0;
  }

  int64_t nShow = 1;
  auto argumentError = [&nShow]() {
    if (nShow != 0) ShowCupsUsage();
    return 0;
  };
  if (argc - 1 == 0 || (argc - 1) % 2 != 0) return argumentError();

  CupsLabelRequest request;
  std::string printer;
  bool bPrinter = false, bAdd = false, bDelete = false, bWidth = false, bLength = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const std::string_view value = argv[i + 1];
    const size_t valueMax = StartsWith(option, "-P") ? kPrinterNameMax : kValueMax;
    if (value.empty() || value.size() > valueMax) return argumentError();
    if (StartsWith(option, "-specid")) {
      if (!IsSafeSpecId(value)) return argumentError();
      request.givenId.assign(value);
    } else if (StartsWith(option, "-show")) {
      nShow = ParseLeadingDecimal(value);
    } else if (StartsWith(option, "-P")) {
      if (value.find('/') != std::string_view::npos || HasControlCharacter(value)) return argumentError();
      printer.assign(value);
      bPrinter = true;
    } else if (StartsWith(option, "-n") || StartsWith(option, "-d")) {
      if (!IsSafeLabelName(value)) return argumentError();
      request.name.assign(value);
      (option[1] == 'n' ? bAdd : bDelete) = true;
    } else if (StartsWith(option, "-w")) {
      request.nWidth = ParseLeadingDecimal(value);
      // Three hex digits of width would shift the identifier's later fields.
      if (request.nWidth <= 0 || request.nWidth >= 256) return argumentError();
      bWidth = true;
    } else if (StartsWith(option, "-h")) {
      request.nLength = ParseLeadingDecimal(value);
      if (request.nLength <= 0) return argumentError();
      bLength = true;
    } else {
      return argumentError();
    }
  }
  if (!bPrinter) return argumentError();
  if (bAdd && (bDelete || !bWidth || !bLength)) return argumentError();
  if (!bAdd && !bDelete) return argumentError();

  request.nPrintableDots = DotsFromBareWidth(request.nWidth);
  if (const TapeWidthRow* row = FindTapeInText(request.givenId)) request.nPrintableDots = row->nPrintableDots;
  request.ppdPath = paths.ppdPathFor(printer);

  CupsToolContext context;
  context.printer = printer;
  context.tmpPpdPath = paths.tmpPpdPath;
  context.uriPath = paths.uriPath;

  auto cannotOpen = [&nShow, &context]() {
    if (nShow != 0) std::printf("%s\n", std::strerror(context.nOpenErrno));
    return 1;
  };
  int rc = DeleteLabelFormat(request, &context);
  if (rc == CUPS_CANNOT_OPEN) return cannotOpen();
  bool bQueueFailed = rc == CUPS_QUEUE_NOT_SET_UP;
  if (bAdd) {
    ClockReading clock;
    if (!ReadClock(&clock)) clock = ClockReading{};
    rc = AddLabelFormat(request, clock, &context);
    if (rc == CUPS_CANNOT_OPEN) return cannotOpen();
    bQueueFailed = bQueueFailed || rc == CUPS_QUEUE_NOT_SET_UP;
  }
  return bQueueFailed ? 1 : 0;
}

}  // namespace papertool
