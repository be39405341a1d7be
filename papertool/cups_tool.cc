// tzpapertoolcups: PPD edits, the queue check and PPD replacement, argument
// reading.
#include "papertool/cups_tool.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/child_process.h"
#include "common/file_util.h"
#include "papertool/cups_step.h"
#include "papertool/format_file.h"

namespace papertool {
namespace {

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

// A queue that could not be updated is never reported as done.
int QueueNotSetUp() {
  std::fputs("failed\n", stdout);
  return CUPS_QUEUE_NOT_SET_UP;
}

// Runs a CUPS client program; `output` receives its standard output and
// error when given, otherwise they are ours.
bool RunCupsProgram(std::vector<std::string> args, int output = process::kInherit,
                    std::vector<std::string> extraEnv = {}) {
  process::SpawnRequest request;
  request.args = std::move(args);
  request.searchPath = true;
  request.stdoutFd = output;
  request.stderrFd = output;
  request.env = std::move(extraEnv);
  return process::RunAndWait(request) == 0;
}

// Runs a CUPS client program with its words untranslated and gives its
// standard output; false when it did not run or did not succeed.
bool CaptureCupsProgram(std::vector<std::string> args, std::string* pOutput) {
  fileutil::UniqueFd capture(::memfd_create("cups-client", MFD_CLOEXEC));
  if (!capture.valid()) return false;
  if (!RunCupsProgram(std::move(args), capture.get(), {"LC_ALL=C", "LANG=C"})) return false;
  const off_t size = ::lseek(capture.get(), 0, SEEK_END);
  if (size < 0 || ::lseek(capture.get(), 0, SEEK_SET) != 0) return false;
  pOutput->resize(static_cast<size_t>(size));
  return fileutil::ReadFull(capture.get(), pOutput->data(), pOutput->size()) == size;
}

// lpstat exits with 0 whether or not a scheduler runs; only its words tell.
bool SchedulerRuns() {
  std::string out;
  return CaptureCupsProgram({"lpstat", "-r"}, &out) && out == "scheduler is running\n";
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

int DeleteLabelFormat(const CupsLabelRequest& request, CupsToolContext* pContext) {
  std::string id;
  // A PPD file that cannot be opened is reported by the copy below.
  if (FindLabelFormat(request.ppdPath, request.name, true, &id) == FIND_NOT_FOUND) return CUPS_NOT_FOUND;
  int rc = WriteEditedPpd(request.ppdPath, pContext,
                          [&id](std::string_view line, std::string* pOut) { DeletePpdLine(line, id, pOut); });
  if (rc != CUPS_OK) return rc;
  return ReplaceQueuePpd(pContext->tmpPpdPath, pContext);
}

int AddLabelFormat(const CupsLabelRequest& request, const ClockReading& clock, CupsToolContext* pContext) {
  // A format of the same name goes in the same edit, so the queue never
  // holds neither or both.
  std::string oldId;
  const bool replacing = FindLabelFormat(request.ppdPath, request.name, true, &oldId) == FIND_FOUND;
  const std::string id = !request.givenId.empty()
                             ? request.givenId
                             : FormLabelFormatId(request.tapeName, request.name.size(), request.nWidth, request.nLength, clock);
  const PpdAddEntries entries = MakePpdAddEntries(id, request.name, request.nPrintableDots, request.nLength);
  PpdAddState state;
  std::string kept;
  int rc = WriteEditedPpd(request.ppdPath, pContext, [&](std::string_view line, std::string* pOut) {
    if (replacing) {
      kept.clear();
      DeletePpdLine(line, oldId, &kept);
      if (!kept.empty()) AddPpdLine(kept, entries, &state, pOut);
    } else {
      AddPpdLine(line, entries, &state, pOut);
    }
  });
  if (rc != CUPS_OK) return rc;
  return ReplaceQueuePpd(pContext->tmpPpdPath, pContext);
}

int ReplaceQueuePpd(const std::string& editedCopyPath, CupsToolContext* pContext) {
  // lpadmin keeps the old PPD when it refuses the new one.
  if (!RunCupsProgram({"lpadmin", "-p", pContext->printer, "-P", editedCopyPath})) return QueueNotSetUp();
  // The scheduler clears a queue's state reasons with every new PPD, and
  // with them the "paused" of a disabled queue; disabling it again with its
  // message puts that back. The PPD is in place either way.
  if (pContext->queueDisabled) {
    std::vector<std::string> args = {"cupsdisable"};
    if (!pContext->disabledMessage.empty()) args.insert(args.end(), {"-r", pContext->disabledMessage});
    args.push_back(pContext->printer);
    (void)RunCupsProgram(std::move(args));
  }
  return CUPS_OK;
}

void ReadQueueStatus(std::string_view printer, std::string_view lpstatOutput, bool* pDisabled,
                     std::string* pMessage) {
  *pDisabled = false;
  pMessage->clear();
  std::string_view first = lpstatOutput.substr(0, lpstatOutput.find('\n'));
  const std::string disabled = "printer " + std::string(printer) + " disabled ";
  if (first.substr(0, disabled.size()) != disabled) return;
  *pDisabled = true;
  // The message follows on lines of its own, each behind a tab.
  std::string_view rest = lpstatOutput.substr(std::min(lpstatOutput.size(), first.size() + 1));
  while (!rest.empty() && rest[0] == '\t') {
    const size_t end = rest.find('\n');
    if (!pMessage->empty()) pMessage->push_back('\n');
    pMessage->append(rest.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  // What lpstat says of a queue disabled without a message.
  if (*pMessage == "reason unknown") pMessage->clear();
}

QueueState CheckQueue(CupsToolContext* pContext) {
  std::string status;
  if (CaptureCupsProgram({"lpstat", "-p", pContext->printer}, &status)) {
    ReadQueueStatus(pContext->printer, status, &pContext->queueDisabled, &pContext->disabledMessage);
    return QueueState::kReady;
  }
  return SchedulerRuns() ? QueueState::kNoQueue : QueueState::kNoScheduler;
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
    // The printer name has a rule of its own below.
    if (value.empty() || (!StartsWith(option, "-P") && value.size() > kValueMax)) return argumentError();
    if (StartsWith(option, "-specid")) {
      if (!IsSafeSpecId(value)) return argumentError();
      request.givenId.assign(value);
    } else if (StartsWith(option, "-show")) {
      nShow = ParseLeadingDecimal(value);
    } else if (StartsWith(option, "-P")) {
      if (!IsCupsPrinterName(value)) return argumentError();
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

  if (request.givenId.empty()) {
    // Used alone the tool sizes the format on its tape, as the LPRng tool
    // does, so that the identifier names the tape the filter prints on.
    if (bAdd) {
      const bool heatShrink = IsHeatShrinkName(request.name);
      const TapeWidthRow* row = FitWidthToTape(&request.nWidth, heatShrink);
      if (row == nullptr) return argumentError();
      request.tapeName = row->pszTapeName;
      request.nPrintableDots = row->nPrintableDots;
      request.nLength = FitLengthToTape(request.nLength, heatShrink);
    }
  } else {
    request.nPrintableDots = DotsFromBareWidth(request.nWidth);
    if (const TapeWidthRow* row = FindTapeInText(request.givenId)) request.nPrintableDots = row->nPrintableDots;
  }
  request.ppdPath = paths.ppdPathFor(printer);

  CupsToolContext context;
  context.printer = printer;
  context.tmpPpdPath = paths.tmpPpdPath;
  switch (CheckQueue(&context)) {
    case QueueState::kReady:
      break;
    case QueueState::kNoScheduler:
      std::printf("CUPS queue '%s' not updated: no CUPS scheduler is running\n", printer.c_str());
      return kCupsExitNoScheduler;
    case QueueState::kNoQueue:
      std::printf("CUPS queue '%s' not updated: CUPS has no queue of that name\n", printer.c_str());
      return kCupsExitNoQueue;
  }

  auto cannotOpen = [&nShow, &context]() {
    if (nShow != 0) std::printf("%s\n", std::strerror(context.nOpenErrno));
    return 1;
  };
  int rc = CUPS_OK;
  if (bAdd) {
    ClockReading clock;
    if (!ReadClock(&clock)) clock = ClockReading{};
    rc = AddLabelFormat(request, clock, &context);
  } else {
    rc = DeleteLabelFormat(request, &context);
  }
  if (rc == CUPS_CANNOT_OPEN) return cannotOpen();
  return rc == CUPS_QUEUE_NOT_SET_UP ? kCupsExitNotUpdated : kCupsExitDone;
}

}  // namespace papertool
