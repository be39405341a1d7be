// tzpapertoollpr: the model file edits, the CUPS tool run and argument reading.
#include "papertool/lpr_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/child_process.h"
#include "papertool/cups_step.h"
#include "papertool/format_file.h"

namespace papertool::lprng {
namespace {

constexpr size_t kPrinterNameMax = 1024;
constexpr size_t kValueMax = 32;
constexpr int kFailureStatus = 255;

constexpr LprModel kModels[] = {
    {"kd220", "kd220", MODEL_CLASS_KD220},      {"kd250", "kd250", MODEL_CLASS_KD250},
    {"kd350ex", "kd350ex", MODEL_CLASS_KD350EX}, {"lw4100", "lw4100dx", MODEL_CLASS_TAPE},
    {"lwv350", "lwv350", MODEL_CLASS_TAPE},      {"lwv300", "lwv300", MODEL_CLASS_TAPE},
    {"lwv150a", "lwv150a", MODEL_CLASS_TAPE},    {"lwv110ax", "lwv110ax", MODEL_CLASS_TAPE},
    {"lwv100", "lwv100", MODEL_CLASS_TAPE},      {"lwe500", "lwe500", MODEL_CLASS_TAPE},
    {"lw12s", "lw12s", MODEL_CLASS_TAPE},
};

struct DisplayNameRow {
  const char* pszSearched;
  const char* pszDisplay;
};
constexpr DisplayNameRow kDisplayNames[] = {
    {"lw410", "LW-4100DX"}, {"lwv350", "LW-V350"},   {"lwv300", "LW-V300"}, {"lwv150a", "LWV150A"},
    {"lwv110ax", "LWV110ax"}, {"lwv100", "LWV100"}, {"lwe500", "LW-E500"}, {"lw12s", "LW-12S"},
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// How the CUPS step of a change went.
enum class CupsStep { kDone, kSkipped, kFailed };

// Has the model's CUPS tool make the change in the CUPS queue of the same
// name. No CUPS scheduler, no such CUPS queue, or a name that cannot be a
// CUPS queue skip the step with a one-line note (the CUPS tool prints its
// own); a queue that could not be updated fails it.
CupsStep RunCupsStep(const LprLabelRequest& request, const LprModelFiles& files, std::vector<std::string> args) {
  if (!IsCupsPrinterName(request.printer)) {
    std::printf("CUPS queue '%s' not updated: CUPS takes no queue of that name\n", request.printer.c_str());
    return CupsStep::kSkipped;
  }
  process::SpawnRequest run;
  run.args = {files.cupsToolPath, "-P", request.printer};
  for (std::string& arg : args) run.args.push_back(std::move(arg));
  run.args.insert(run.args.end(), {"-show", "1"});
  switch (process::RunAndWait(run)) {
    case kCupsExitDone:
      return CupsStep::kDone;
    case kCupsExitNoScheduler:
    case kCupsExitNoQueue:
      return CupsStep::kSkipped;
    default:
      return CupsStep::kFailed;
  }
}

// Transforms that drop the lines of a format and append one entry; the entry
// follows the last line kept, on a line of its own.
class DropAndAppend {
 public:
  DropAndAppend(std::string dropId, std::string entry) : dropId_(std::move(dropId)), entry_(std::move(entry)) {}
  void operator()(std::string_view line, bool atEnd, std::string* pOut) {
    if (atEnd) {
      if (!entry_.empty()) AppendOnOwnLine(lastKept_, entry_, pOut);
      return;
    }
    if (!dropId_.empty() && Contains(line, dropId_)) return;
    pOut->append(line);
    lastKept_.assign(line);
  }

 private:
  std::string dropId_;  // empty: drop nothing
  std::string entry_;   // empty: append nothing
  std::string lastKept_;
};

// The function file without the format `dropId`, with `entry` after every
// "[CustomTape]" line.
LineTransform FuncFileEdit(std::string dropId, std::string entry) {
  return [dropId = std::move(dropId), entry = std::move(entry)](std::string_view line, bool atEnd, std::string* pOut) {
    if (atEnd || (!dropId.empty() && Contains(line, dropId))) return;
    pOut->append(line);
    if (!entry.empty() && Contains(line, "[CustomTape]")) AppendOnOwnLine(line, entry, pOut);
  };
}

// The rc file with every line naming the format replaced by the default line.
LineTransform RcFileEdit(std::string id, std::string defaultLine) {
  return [id = std::move(id), defaultLine = std::move(defaultLine)](std::string_view line, bool atEnd,
                                                                    std::string* pOut) {
    if (atEnd) return;
    pOut->append(Contains(line, id) ? std::string_view(defaultLine) : line);
  };
}

// Stages the removal of the format of the request's name from the model's
// files. The function file names the format first; the paper information
// file names the identifier used from there on. Gives LPR_NOT_FOUND when a
// file lacks the format, with what was staged up to there (the function
// file's removal stands even when the paper information file lacks it).
int StageDelete(const LprLabelRequest& request, const LprModelFiles& files, RewriteSet* pSet,
                std::string* pPaperId) {
  std::string id;
  if (FindLabelFormat(files.funcPath, request.name, false, &id) != FIND_FOUND) return LPR_NOT_FOUND;
  if (!pSet->Stage(files.funcPath, FuncFileEdit(id, ""))) return LPR_CANNOT_OPEN;
  if (FindLabelFormat(files.paperInfPath, request.name, false, &id) != FIND_FOUND) return LPR_NOT_FOUND;
  *pPaperId = id;
  if (!pSet->Stage(files.paperInfPath, DropAndAppend(id, ""))) return LPR_CANNOT_OPEN;
  if (!pSet->Stage(files.rcPath, RcFileEdit(id, RcDefaultLine(request.nModelClass)))) return LPR_CANNOT_OPEN;
  if (!pSet->Stage(files.imagingAreaPath, DropAndAppend(id, ""))) return LPR_CANNOT_OPEN;
  return LPR_OK;
}

}  // namespace

int DeleteLabelFormat(const LprLabelRequest& request, const LprModelFiles& files, int* pErrno) {
  RewriteSet set;
  std::string paperId;
  const int staged = StageDelete(request, files, &set, &paperId);
  if (staged == LPR_CANNOT_OPEN) {
    *pErrno = errno;
    return LPR_CANNOT_OPEN;
  }
  if (RunCupsStep(request, files, {"-d", request.name}) == CupsStep::kFailed) return LPR_CUPS_TOOL_FAILED;
  if (!set.Commit()) {
    *pErrno = errno;
    return LPR_CANNOT_OPEN;
  }
  return staged;
}

int AddLabelFormat(const LprLabelRequest& request, const LprModelFiles& files, const ClockReading& clock,
                   int* pErrno) {
  const std::string id =
      FormLabelFormatId(request.tapeName, request.name.size(), request.nWidth, request.nLength, clock);
  const bool tape = request.nModelClass == MODEL_CLASS_TAPE;
  const std::string paperEntry =
      tape ? PaperInfEntry(id, request.name, request.nPrintableDots, LengthDots180(request.nLength))
           : PaperInfEntry(id, request.name, KdWidthDots300(request.nWidth), KdLengthDots300(request.nLength));
  const std::string areaEntry =
      ImagingAreaEntry(id, PrintableWidthPoints(request.nPrintableDots), LengthPoints(request.nLength));

  // A format of the same name is replaced: its lines go in the same rewrite
  // that adds the new ones, so the files hold the one or the other.
  std::string oldId, oldPaperId;
  if (FindLabelFormat(files.funcPath, request.name, false, &oldId) == FIND_FOUND &&
      FindLabelFormat(files.paperInfPath, request.name, false, &oldPaperId) != FIND_FOUND) {
    oldPaperId.clear();
  }
  RewriteSet set;
  bool staged = set.Stage(files.funcPath, FuncFileEdit(oldId, FuncFileEntry(id, request.name))) &&
                set.Stage(files.paperInfPath, DropAndAppend(oldPaperId, paperEntry)) &&
                (oldPaperId.empty() || set.Stage(files.rcPath, RcFileEdit(oldPaperId, RcDefaultLine(request.nModelClass)))) &&
                set.Stage(files.imagingAreaPath, DropAndAppend(oldPaperId, areaEntry));
  if (!staged) {
    *pErrno = errno;
    return LPR_CANNOT_OPEN;
  }
  if (RunCupsStep(request, files,
                  {"-n", request.name, "-w", std::to_string(request.nWidth), "-h", std::to_string(request.nLength),
                   "-specid", id}) == CupsStep::kFailed) {
    return LPR_CUPS_TOOL_FAILED;
  }
  if (!set.Commit()) {
    *pErrno = errno;
    return LPR_CANNOT_OPEN;
  }
  return LPR_OK;
}

const LprModel* FindLprModel(std::string_view self) {
  for (const LprModel& model : kModels) {
    if (Contains(self, model.pszSearched)) return &model;
  }
  return nullptr;
}

const char* DisplayName(std::string_view modelCode) {
  for (const DisplayNameRow& row : kDisplayNames) {
    if (Contains(modelCode, row.pszSearched)) return row.pszDisplay;
  }
  return "";
}

void ShowLprUsage(std::string_view modelCode) {
  const std::string code(modelCode);
  const char* display = DisplayName(modelCode);
  std::printf(
      "===========================\n"
      " LPRng Paper Size Tool (%s)\n"
      " Usage: tzpapertoollpr_xxxx -P Printer Name [-n add a Lable Format Name (<=%d bytes) -w Media "
      "Width(unit:mm) -h Media Height(unit:mm)]/[-d delete Lable Format Name]\n"
      " **Label width is  3.5mm,6mm,9mm,12mm,18mm,24mm,36mm and Height is between 4mm and 1000mm(HS tape max is "
      "500mm)\n"
      " For example:\n"
      " 1. Add a new Label Format with \"New Label Format\" name and 12mm width and 50mm length:\n"
      "\t\"tzpapertoollpr_%s -P %s -n New\\ Label Namw (\"HS\" contain name means heat srink tube "
      "ex.HS12mmx50mm)\\ Format -w 12 -h 50\" [enter]\n\n"
      " 2. Remove the Label Format with \"New Label Format\" name:\n"
      "\t\"tzpapertoollpr_%s -P %s -d New\\ Label\\ Format\" [enter]\n\n"
      "===========================\n",
      "v 0.2", kLabelNameMax, code.c_str(), display, code.c_str(), display);
}

int RunLprTool(int argc, const char* const* argv,
               const std::function<LprModelFiles(std::string_view model)>& filesFor) {
  const char* self = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const LprModel* model = FindLprModel(self);
  if (model == nullptr) {
    std::printf("%s is invalid.\n\n", self);
    return 0;
  }
  LprLabelRequest request;
  request.nModelClass = model->nModelClass;
  request.modelCode = model->pszCode;
  const bool bTape = request.nModelClass == MODEL_CLASS_TAPE;
  auto usage = [&request]() {
    ShowLprUsage(request.modelCode);
    return 0;
  };
  if (argc - 1 == 0 || (argc - 1) % 2 != 0) return usage();

  bool bPrinter = false, bAdd = false, bDelete = false, bWidth = false, bLength = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const std::string_view value = argv[i + 1];
    const size_t valueMax = StartsWith(option, "-P") ? kPrinterNameMax : kValueMax;
    if (value.empty() || value.size() > valueMax) return usage();
    if (StartsWith(option, "-P")) {
      // The name reaches the CUPS tool and, through it, CUPS.
      if (HasControlCharacter(value)) return usage();
      request.printer.assign(value);
      bPrinter = true;
    } else if (StartsWith(option, "-n") || StartsWith(option, "-d")) {
      if (!IsSafeLabelName(value)) return usage();
      request.name.assign(value);
      (option[1] == 'n' ? bAdd : bDelete) = true;
    } else if (StartsWith(option, "-w")) {
      request.nWidth = ParseLeadingDecimal(value);
      if (request.nWidth <= 0) return usage();
      if (bTape) {
        // The name read so far decides the tape kind (kept for compatibility:
        // "-w" before "-n" always means standard tape).
        const TapeWidthRow* row = FitWidthToTape(&request.nWidth, IsHeatShrinkName(request.name));
        if (row == nullptr) return usage();
        request.tapeName = row->pszTapeName;
        request.nPrintableDots = row->nPrintableDots;
      } else if (request.nWidth >= 256) {
        // Three hex digits of width would shift the identifier's later fields.
        return usage();
      }
      bWidth = true;
    } else if (StartsWith(option, "-h")) {
      request.nLength = ParseLeadingDecimal(value);
      if (request.nLength <= 0) return usage();
      if (bTape) request.nLength = FitLengthToTape(request.nLength, IsHeatShrinkName(request.name));
      bLength = true;
    } else {
      return usage();
    }
  }
  if (!bPrinter) return usage();
  if (bAdd && (bDelete || !bWidth || !bLength)) return usage();
  if (!bAdd && !bDelete) return usage();

  const LprModelFiles files = filesFor(request.modelCode);
  int nErrno = 0;
  int rc = LPR_OK;
  if (bAdd) {
    ClockReading clock;
    if (!ReadClock(&clock)) clock = ClockReading{};
    rc = AddLabelFormat(request, files, clock, &nErrno);
  } else {
    rc = DeleteLabelFormat(request, files, &nErrno);
  }
  if (rc == LPR_CANNOT_OPEN) {
    std::printf("%s\n", std::strerror(nErrno));
    return kFailureStatus;
  }
  if (rc == LPR_CUPS_TOOL_FAILED) return kFailureStatus;
  if (rc == LPR_NOT_FOUND) std::printf("Not found '%s'\n", request.name.c_str());
  return 0;
}

}  // namespace papertool::lprng
