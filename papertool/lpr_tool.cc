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
  run.args = {files.cups_tool_path, "-P", request.printer};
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
  DropAndAppend(std::string drop_id, std::string entry) : drop_id_(std::move(drop_id)), entry_(std::move(entry)) {}
  void operator()(std::string_view line, bool at_end, std::string* out) {
    if (at_end) {
      if (!entry_.empty()) AppendOnOwnLine(last_kept_, entry_, out);
      return;
    }
    if (!drop_id_.empty() && Contains(line, drop_id_)) return;
    out->append(line);
    last_kept_.assign(line);
  }

 private:
  std::string drop_id_;  // empty: drop nothing
  std::string entry_;   // empty: append nothing
  std::string last_kept_;
};

// The function file without the format `drop_id`, with `entry` after every
// "[CustomTape]" line.
LineTransform FuncFileEdit(std::string drop_id, std::string entry) {
  return
      [drop_id = std::move(drop_id), entry = std::move(entry)](std::string_view line, bool at_end, std::string* out) {
        if (at_end || (!drop_id.empty() && Contains(line, drop_id))) return;
        out->append(line);
        if (!entry.empty() && Contains(line, "[CustomTape]")) AppendOnOwnLine(line, entry, out);
      };
}

// The rc file with every line naming the format replaced by the default line.
LineTransform RcFileEdit(std::string id, std::string default_line) {
  return [id = std::move(id), default_line = std::move(default_line)](std::string_view line, bool at_end,
                                                                      std::string* out) {
    if (at_end) return;
    out->append(Contains(line, id) ? std::string_view(default_line) : line);
  };
}

// Stages the removal of the format of the request's name from the model's
// files. The function file names the format first; the paper information
// file names the identifier used from there on. Gives LprResult::kNotFound when a
// file lacks the format, with what was staged up to there (the function
// file's removal stands even when the paper information file lacks it).
LprResult StageDelete(const LprLabelRequest& request, const LprModelFiles& files, RewriteSet* set,
                      std::string* paper_id) {
  std::string id;
  if (FindLabelFormat(files.func_path, request.name, false, &id) != FindResult::kFound) return LprResult::kNotFound;
  if (!set->Stage(files.func_path, FuncFileEdit(id, ""))) return LprResult::kCannotOpen;
  if (FindLabelFormat(files.paper_inf_path, request.name, false, &id) != FindResult::kFound) {
    return LprResult::kNotFound;
  }
  *paper_id = id;
  if (!set->Stage(files.paper_inf_path, DropAndAppend(id, ""))) return LprResult::kCannotOpen;
  if (!set->Stage(files.rc_path, RcFileEdit(id, RcDefaultLine(request.model_class)))) return LprResult::kCannotOpen;
  if (!set->Stage(files.imaging_area_path, DropAndAppend(id, ""))) return LprResult::kCannotOpen;
  return LprResult::kOk;
}

}  // namespace

LprResult DeleteLabelFormat(const LprLabelRequest& request, const LprModelFiles& files, int* error_number) {
  RewriteSet set;
  std::string paper_id;
  const LprResult staged = StageDelete(request, files, &set, &paper_id);
  if (staged == LprResult::kCannotOpen) {
    *error_number = errno;
    return LprResult::kCannotOpen;
  }
  if (RunCupsStep(request, files, {"-d", request.name}) == CupsStep::kFailed) return LprResult::kCupsToolFailed;
  if (!set.Commit()) {
    *error_number = errno;
    return LprResult::kCannotOpen;
  }
  return staged;
}

LprResult AddLabelFormat(const LprLabelRequest& request, const LprModelFiles& files, const ClockReading& clock,
                         int* error_number) {
  const std::string id =
      FormLabelFormatId(request.tape_name, request.name.size(), request.width, request.length, clock);
  const bool tape = request.model_class == ModelClass::kTape;
  const std::string paper_entry =
      tape ? PaperInfEntry(id, request.name, request.printable_dots, LengthDots180(request.length))
           : PaperInfEntry(id, request.name, KdWidthDots300(request.width), KdLengthDots300(request.length));
  const std::string area_entry =
      ImagingAreaEntry(id, PrintableWidthPoints(request.printable_dots), LengthPoints(request.length));

  // A format of the same name is replaced: its lines go in the same rewrite
  // that adds the new ones, so the files hold the one or the other.
  std::string old_id, old_paper_id;
  if (FindLabelFormat(files.func_path, request.name, false, &old_id) == FindResult::kFound &&
      FindLabelFormat(files.paper_inf_path, request.name, false, &old_paper_id) != FindResult::kFound) {
    old_paper_id.clear();
  }
  RewriteSet set;
  bool staged = set.Stage(files.func_path, FuncFileEdit(old_id, FuncFileEntry(id, request.name))) &&
                set.Stage(files.paper_inf_path, DropAndAppend(old_paper_id, paper_entry)) &&
                (old_paper_id.empty() ||
                 set.Stage(files.rc_path, RcFileEdit(old_paper_id, RcDefaultLine(request.model_class)))) &&
                set.Stage(files.imaging_area_path, DropAndAppend(old_paper_id, area_entry));
  if (!staged) {
    *error_number = errno;
    return LprResult::kCannotOpen;
  }
  if (RunCupsStep(request, files,
                  {"-n", request.name, "-w", std::to_string(request.width), "-h", std::to_string(request.length),
                   "-specid", id}) == CupsStep::kFailed) {
    return LprResult::kCupsToolFailed;
  }
  if (!set.Commit()) {
    *error_number = errno;
    return LprResult::kCannotOpen;
  }
  return LprResult::kOk;
}

const labelimaging::ModelName* FindLprModel(std::string_view self) {
  for (const labelimaging::ModelName& model : labelimaging::AllModelNames()) {
    if (Contains(self, model.lprng_search)) return &model;
  }
  return nullptr;
}

std::string_view DisplayName(std::string_view model_code) {
  for (const labelimaging::ModelName& model : labelimaging::AllModelNames()) {
    if (model.code == model_code) return model.display_name;
  }
  return "";
}

void ShowLprUsage(std::string_view model_code) {
  const std::string code(model_code);
  const std::string display(DisplayName(model_code));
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

namespace {

// Reads the option pairs after the program name into the request; a tape
// model's formats are sized on their tape as they are read. False at the
// first pair the tool refuses.
bool ParseLprToolArgs(int argc, const char* const* argv, LprLabelRequest* request, bool* adding, bool* deleting) {
  const bool is_tape = request->model_class == ModelClass::kTape;
  if (argc - 1 == 0 || (argc - 1) % 2 != 0) return false;
  bool printer_given = false, width_given = false, length_given = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const std::string_view value = argv[i + 1];
    const size_t value_max = StartsWith(option, "-P") ? kPrinterNameMax : kValueMax;
    if (value.empty() || value.size() > value_max) return false;
    if (StartsWith(option, "-P")) {
      // The name reaches the CUPS tool and, through it, CUPS.
      if (HasControlCharacter(value)) return false;
      request->printer.assign(value);
      printer_given = true;
    } else if (StartsWith(option, "-n") || StartsWith(option, "-d")) {
      if (!IsSafeLabelName(value)) return false;
      request->name.assign(value);
      (option[1] == 'n' ? *adding : *deleting) = true;
    } else if (StartsWith(option, "-w")) {
      request->width = ParseLeadingDecimal(value);
      if (request->width <= 0) return false;
      if (is_tape) {
        // The name read so far decides the tape kind (kept for compatibility:
        // "-w" before "-n" always means standard tape).
        const TapeWidthRow* row = FitWidthToTape(&request->width, IsHeatShrinkName(request->name));
        if (row == nullptr) return false;
        request->tape_name = row->tape_name;
        request->printable_dots = row->printable_dots;
      } else if (request->width >= 256) {
        // Three hex digits of width would shift the identifier's later fields.
        return false;
      }
      width_given = true;
    } else if (StartsWith(option, "-h")) {
      request->length = ParseLeadingDecimal(value);
      if (request->length <= 0) return false;
      if (is_tape) request->length = FitLengthToTape(request->length, IsHeatShrinkName(request->name));
      length_given = true;
    } else {
      return false;
    }
  }
  if (!printer_given) return false;
  if (*adding && (*deleting || !width_given || !length_given)) return false;
  return *adding || *deleting;
}

}  // namespace

int RunLprTool(int argc, const char* const* argv,
               const std::function<LprModelFiles(std::string_view model)>& files_for) {
  const char* self = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const labelimaging::ModelName* model = FindLprModel(self);
  if (model == nullptr) {
    std::printf("%s is invalid.\n\n", self);
    return 0;
  }
  LprLabelRequest request;
  request.model_class = model->kind;
  request.model_code = model->code;
  bool adding = false, deleting = false;
  if (!ParseLprToolArgs(argc, argv, &request, &adding, &deleting)) {
    ShowLprUsage(request.model_code);
    return 0;
  }

  const LprModelFiles files = files_for(request.model_code);
  int error_number = 0;
  LprResult rc = LprResult::kOk;
  if (adding) {
    ClockReading clock;
    if (!ReadClock(&clock)) clock = ClockReading{};
    rc = AddLabelFormat(request, files, clock, &error_number);
  } else {
    rc = DeleteLabelFormat(request, files, &error_number);
  }
  if (rc == LprResult::kCannotOpen) {
    std::printf("%s\n", std::strerror(error_number));
    return kFailureStatus;
  }
  if (rc == LprResult::kCupsToolFailed) return kFailureStatus;
  if (rc == LprResult::kNotFound) std::printf("Not found '%s'\n", request.name.c_str());
  return 0;
}

}  // namespace papertool::lprng
