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
  void operator()(std::string_view line, bool atEnd, std::string* out) {
    if (atEnd) {
      if (!entry_.empty()) AppendOnOwnLine(lastKept_, entry_, out);
      return;
    }
    if (!dropId_.empty() && Contains(line, dropId_)) return;
    out->append(line);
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
  return [dropId = std::move(dropId), entry = std::move(entry)](std::string_view line, bool atEnd, std::string* out) {
    if (atEnd || (!dropId.empty() && Contains(line, dropId))) return;
    out->append(line);
    if (!entry.empty() && Contains(line, "[CustomTape]")) AppendOnOwnLine(line, entry, out);
  };
}

// The rc file with every line naming the format replaced by the default line.
LineTransform RcFileEdit(std::string id, std::string defaultLine) {
  return [id = std::move(id), defaultLine = std::move(defaultLine)](std::string_view line, bool atEnd,
                                                                    std::string* out) {
    if (atEnd) return;
    out->append(Contains(line, id) ? std::string_view(defaultLine) : line);
  };
}

// Stages the removal of the format of the request's name from the model's
// files. The function file names the format first; the paper information
// file names the identifier used from there on. Gives LprResult::kNotFound when a
// file lacks the format, with what was staged up to there (the function
// file's removal stands even when the paper information file lacks it).
LprResult StageDelete(const LprLabelRequest& request, const LprModelFiles& files, RewriteSet* set,
                std::string* paperId) {
  std::string id;
  if (FindLabelFormat(files.funcPath, request.name, false, &id) != FindResult::kFound) return LprResult::kNotFound;
  if (!set->Stage(files.funcPath, FuncFileEdit(id, ""))) return LprResult::kCannotOpen;
  if (FindLabelFormat(files.paperInfPath, request.name, false, &id) != FindResult::kFound) return LprResult::kNotFound;
  *paperId = id;
  if (!set->Stage(files.paperInfPath, DropAndAppend(id, ""))) return LprResult::kCannotOpen;
  if (!set->Stage(files.rcPath, RcFileEdit(id, RcDefaultLine(request.modelClass)))) return LprResult::kCannotOpen;
  if (!set->Stage(files.imagingAreaPath, DropAndAppend(id, ""))) return LprResult::kCannotOpen;
  return LprResult::kOk;
}

}  // namespace

LprResult DeleteLabelFormat(const LprLabelRequest& request, const LprModelFiles& files, int* errorNumber) {
  RewriteSet set;
  std::string paperId;
  const LprResult staged = StageDelete(request, files, &set, &paperId);
  if (staged == LprResult::kCannotOpen) {
    *errorNumber = errno;
    return LprResult::kCannotOpen;
  }
  if (RunCupsStep(request, files, {"-d", request.name}) == CupsStep::kFailed) return LprResult::kCupsToolFailed;
  if (!set.Commit()) {
    *errorNumber = errno;
    return LprResult::kCannotOpen;
  }
  return staged;
}

LprResult AddLabelFormat(const LprLabelRequest& request, const LprModelFiles& files, const ClockReading& clock,
                   int* errorNumber) {
  const std::string id =
      FormLabelFormatId(request.tapeName, request.name.size(), request.width, request.length, clock);
  const bool tape = request.modelClass == ModelClass::kTape;
  const std::string paperEntry =
      tape ? PaperInfEntry(id, request.name, request.printableDots, LengthDots180(request.length))
           : PaperInfEntry(id, request.name, KdWidthDots300(request.width), KdLengthDots300(request.length));
  const std::string areaEntry =
      ImagingAreaEntry(id, PrintableWidthPoints(request.printableDots), LengthPoints(request.length));

  // A format of the same name is replaced: its lines go in the same rewrite
  // that adds the new ones, so the files hold the one or the other.
  std::string oldId, oldPaperId;
  if (FindLabelFormat(files.funcPath, request.name, false, &oldId) == FindResult::kFound &&
      FindLabelFormat(files.paperInfPath, request.name, false, &oldPaperId) != FindResult::kFound) {
    oldPaperId.clear();
  }
  RewriteSet set;
  bool staged = set.Stage(files.funcPath, FuncFileEdit(oldId, FuncFileEntry(id, request.name))) &&
                set.Stage(files.paperInfPath, DropAndAppend(oldPaperId, paperEntry)) &&
                (oldPaperId.empty() || set.Stage(files.rcPath, RcFileEdit(oldPaperId, RcDefaultLine(request.modelClass)))) &&
                set.Stage(files.imagingAreaPath, DropAndAppend(oldPaperId, areaEntry));
  if (!staged) {
    *errorNumber = errno;
    return LprResult::kCannotOpen;
  }
  if (RunCupsStep(request, files,
                  {"-n", request.name, "-w", std::to_string(request.width), "-h", std::to_string(request.length),
                   "-specid", id}) == CupsStep::kFailed) {
    return LprResult::kCupsToolFailed;
  }
  if (!set.Commit()) {
    *errorNumber = errno;
    return LprResult::kCannotOpen;
  }
  return LprResult::kOk;
}

const models::ModelName* FindLprModel(std::string_view self) {
  for (const models::ModelName& model : models::AllModelNames()) {
    if (Contains(self, model.lprngSearch)) return &model;
  }
  return nullptr;
}

std::string_view DisplayName(std::string_view modelCode) {
  for (const models::ModelName& model : models::AllModelNames()) {
    if (model.code == modelCode) return model.displayName;
  }
  return "";
}

void ShowLprUsage(std::string_view modelCode) {
  const std::string code(modelCode);
  const std::string display(DisplayName(modelCode));
  // The text's spelling ("Lable", "Namw", "srink") is its own (kept for
  // compatibility).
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
      "v 0.2", kLabelNameMax, code.c_str(), display.c_str(), code.c_str(), display.c_str());
}

int RunLprTool(int argc, const char* const* argv,
               const std::function<LprModelFiles(std::string_view model)>& filesFor) {
  const char* self = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const models::ModelName* model = FindLprModel(self);
  if (model == nullptr) {
    std::printf("%s is invalid.\n\n", self);
    return 0;
  }
  LprLabelRequest request;
  request.modelClass = model->kind;
  request.modelCode = model->code;
  const bool isTape = request.modelClass == ModelClass::kTape;
  auto usage = [&request]() {
    ShowLprUsage(request.modelCode);
    return 0;
  };
  if (argc - 1 == 0 || (argc - 1) % 2 != 0) return usage();

  bool printerGiven = false, adding = false, deleting = false, widthGiven = false, lengthGiven = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const std::string_view value = argv[i + 1];
    const size_t valueMax = StartsWith(option, "-P") ? kPrinterNameMax : kValueMax;
    if (value.empty() || value.size() > valueMax) return usage();
    if (StartsWith(option, "-P")) {
      // The name reaches the CUPS tool and, through it, CUPS.
      if (HasControlCharacter(value)) return usage();
      request.printer.assign(value);
      printerGiven = true;
    } else if (StartsWith(option, "-n") || StartsWith(option, "-d")) {
      if (!IsSafeLabelName(value)) return usage();
      request.name.assign(value);
      (option[1] == 'n' ? adding : deleting) = true;
    } else if (StartsWith(option, "-w")) {
      request.width = ParseLeadingDecimal(value);
      if (request.width <= 0) return usage();
      if (isTape) {
        // The name read so far decides the tape kind (kept for compatibility:
        // "-w" before "-n" always means standard tape).
        const TapeWidthRow* row = FitWidthToTape(&request.width, IsHeatShrinkName(request.name));
        if (row == nullptr) return usage();
        request.tapeName = row->tapeName;
        request.printableDots = row->printableDots;
      } else if (request.width >= 256) {
        // Three hex digits of width would shift the identifier's later fields.
        return usage();
      }
      widthGiven = true;
    } else if (StartsWith(option, "-h")) {
      request.length = ParseLeadingDecimal(value);
      if (request.length <= 0) return usage();
      if (isTape) request.length = FitLengthToTape(request.length, IsHeatShrinkName(request.name));
      lengthGiven = true;
    } else {
      return usage();
    }
  }
  if (!printerGiven) return usage();
  if (adding && (deleting || !widthGiven || !lengthGiven)) return usage();
  if (!adding && !deleting) return usage();

  const LprModelFiles files = filesFor(request.modelCode);
  int errorNumber = 0;
  LprResult rc = LprResult::kOk;
  if (adding) {
    ClockReading clock;
    if (!ReadClock(&clock)) clock = ClockReading{};
    rc = AddLabelFormat(request, files, clock, &errorNumber);
  } else {
    rc = DeleteLabelFormat(request, files, &errorNumber);
  }
  if (rc == LprResult::kCannotOpen) {
    std::printf("%s\n", std::strerror(errorNumber));
    return kFailureStatus;
  }
  if (rc == LprResult::kCupsToolFailed) return kFailureStatus;
  if (rc == LprResult::kNotFound) std::printf("Not found '%s'\n", request.name.c_str());
  return 0;
}

}  // namespace papertool::lprng
