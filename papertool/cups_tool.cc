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


constexpr const char* kDefaultKeywords[] = {"*DefaultPageSize:", "*DefaultPageRegion:",
                                            "*DefaultImageableArea:", "*DefaultPaperDimension:"};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Copies the PPD file into a fresh edited copy, line by line through `edit`.
// Gives CupsResult::kOk, or CupsResult::kCannotOpen with the reason in the context.
template <typename Edit>
CupsResult WriteEditedPpd(const std::string& ppd_path, CupsToolContext* context, Edit edit) {
  fileutil::UniqueFile in(std::fopen(ppd_path.c_str(), "re"));
  if (!in) {
    context->open_errno = errno;
    return CupsResult::kCannotOpen;
  }
  fileutil::UniqueFd out(fileutil::CreateFreshFile(context->tmp_ppd_path.c_str(), O_WRONLY, 0600));
  if (!out.valid()) {
    context->open_errno = errno;
    return CupsResult::kCannotOpen;
  }
  std::string line, text;
  while (ReadWholeLine(in.get(), &line)) {
    text.clear();
    edit(line, &text);
    if (!fileutil::WriteAll(out.get(), text)) {
      context->open_errno = errno;
      return CupsResult::kCannotOpen;
    }
  }
  if (std::ferror(in.get())) {
    context->open_errno = EIO;
    return CupsResult::kCannotOpen;
  }
  if (!out.Close()) {
    context->open_errno = errno;
    return CupsResult::kCannotOpen;
  }
  return CupsResult::kOk;
}

// A queue that could not be updated is never reported as done.
CupsResult QueueNotSetUp() {
  std::fputs("failed\n", stdout);
  return CupsResult::kQueueNotSetUp;
}

// Runs a CUPS client program; `output` receives its standard output and
// error when given, otherwise they are ours.
bool RunCupsProgram(std::vector<std::string> args, int output = process::kInherit,
                    std::vector<std::string> extra_env = {}) {
  process::SpawnRequest request;
  request.args = std::move(args);
  request.search_path = true;
  request.stdout_fd = output;
  request.stderr_fd = output;
  request.env = std::move(extra_env);
  return process::RunAndWait(request) == 0;
}

// Runs a CUPS client program with its words untranslated and gives its
// standard output; false when it did not run or did not succeed.
bool CaptureCupsProgram(std::vector<std::string> args, std::string* output) {
  fileutil::UniqueFd capture(::memfd_create("cups-client", MFD_CLOEXEC));
  if (!capture.valid()) return false;
  if (!RunCupsProgram(std::move(args), capture.get(), {"LC_ALL=C", "LANG=C"})) return false;
  const off_t size = ::lseek(capture.get(), 0, SEEK_END);
  if (size < 0 || ::lseek(capture.get(), 0, SEEK_SET) != 0) return false;
  output->resize(static_cast<size_t>(size));
  return fileutil::ReadFull(capture.get(), output->data(), output->size()) == size;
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

void DeletePpdLine(std::string_view line, std::string_view id, std::string* out) {
  if (line.find(id) == std::string_view::npos) {
    out->append(line);
    return;
  }
  for (const char* keyword : kDefaultKeywords) {
    if (line.find(keyword) != std::string_view::npos) {
      out->append(keyword).append("\t").append(kDefaultPageSizeName).append("\n");
      return;
    }
  }
}

PpdAddEntries MakePpdAddEntries(std::string_view id, std::string_view name, int64_t printable_dots, int64_t length_mm) {
  std::string key(id);
  key.append("/").append(name);
  const double length_points = LengthPoints(length_mm);
  char values[256];
  PpdAddEntries entries;
  entries.page_size = "*PageSize " + key + ":\t\"          \"\n";
  entries.page_region = "*PageRegion " + key + ":\t\t\"          \"\n";
  std::snprintf(values, sizeof values, ":\t\"%.2f %.2f %.2f %.2f\"\n", 0.0, 0.0, PrintableWidthPoints(printable_dots),
                length_points);
  entries.imageable_area = "*ImageableArea " + key + values;
  std::snprintf(values, sizeof values, ":\t\"%.2f %.2f\"\n", PaperWidthPoints(printable_dots), length_points);
  entries.paper_dimension = "*PaperDimension " + key + values;
  return entries;
}

void AddPpdLine(std::string_view line, const PpdAddEntries& entries, PpdAddState* state, std::string* out) {
  if (StartsWith(line, "*CloseUI: *PageSize")) {
    out->append(entries.page_size);
  } else if (StartsWith(line, "*CloseUI: *PageRegion")) {
    out->append(entries.page_region);
  } else if (!state->imageable_area_written && StartsWith(line, "*ImageableArea")) {
    out->append(entries.imageable_area);
    state->imageable_area_written = true;
  } else if (!state->paper_dimension_written && StartsWith(line, "*PaperDimension")) {
    out->append(entries.paper_dimension);
    state->paper_dimension_written = true;
  }
  out->append(line);
}

CupsResult DeleteLabelFormat(const CupsLabelRequest& request, CupsToolContext* context) {
  std::string id;
  // A PPD file that cannot be opened is reported by the copy below.
  if (FindLabelFormat(request.ppd_path, request.name, true, &id) == FindResult::kNotFound) return CupsResult::kNotFound;
  CupsResult rc = WriteEditedPpd(request.ppd_path, context,
                                 [&id](std::string_view line, std::string* out) { DeletePpdLine(line, id, out); });
  if (rc != CupsResult::kOk) return rc;
  return ReplaceQueuePpd(context->tmp_ppd_path, context);
}

CupsResult AddLabelFormat(const CupsLabelRequest& request, const ClockReading& clock, CupsToolContext* context) {
  // A format of the same name goes in the same edit, so the queue never
  // holds neither or both.
  std::string old_id;
  const bool replacing = FindLabelFormat(request.ppd_path, request.name, true, &old_id) == FindResult::kFound;
  const std::string id = !request.given_id.empty() ? request.given_id
                                                   : FormLabelFormatId(request.tape_name, request.name.size(),
                                                                       request.width, request.length, clock);
  const PpdAddEntries entries = MakePpdAddEntries(id, request.name, request.printable_dots, request.length);
  PpdAddState state;
  std::string kept;
  CupsResult rc = WriteEditedPpd(request.ppd_path, context, [&](std::string_view line, std::string* out) {
    if (replacing) {
      kept.clear();
      DeletePpdLine(line, old_id, &kept);
      if (!kept.empty()) AddPpdLine(kept, entries, &state, out);
    } else {
      AddPpdLine(line, entries, &state, out);
    }
  });
  if (rc != CupsResult::kOk) return rc;
  return ReplaceQueuePpd(context->tmp_ppd_path, context);
}

CupsResult ReplaceQueuePpd(const std::string& edited_copy_path, CupsToolContext* context) {
  // lpadmin keeps the old PPD when it refuses the new one.
  if (!RunCupsProgram({"lpadmin", "-p", context->printer, "-P", edited_copy_path})) return QueueNotSetUp();
  // The scheduler clears a queue's state reasons with every new PPD, and
  // with them the "paused" of a disabled queue; disabling it again with its
  // message puts that back. The PPD is in place either way.
  if (context->queue_disabled) {
    std::vector<std::string> args = {"cupsdisable"};
    if (!context->disabled_message.empty()) args.insert(args.end(), {"-r", context->disabled_message});
    args.push_back(context->printer);
    (void)RunCupsProgram(std::move(args));
  }
  return CupsResult::kOk;
}

void ReadQueueStatus(std::string_view printer, std::string_view lpstat_output, bool* disabled, std::string* message) {
  *disabled = false;
  message->clear();
  std::string_view first = lpstat_output.substr(0, lpstat_output.find('\n'));
  const std::string disabled_line = "printer " + std::string(printer) + " disabled ";
  if (first.substr(0, disabled_line.size()) != disabled_line) return;
  *disabled = true;
  // The message follows on lines of its own, each behind a tab.
  std::string_view rest = lpstat_output.substr(std::min(lpstat_output.size(), first.size() + 1));
  while (!rest.empty() && rest[0] == '\t') {
    const size_t end = rest.find('\n');
    if (!message->empty()) message->push_back('\n');
    message->append(rest.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  // What lpstat says of a queue disabled without a message.
  if (*message == "reason unknown") message->clear();
}

QueueState CheckQueue(CupsToolContext* context) {
  std::string status;
  if (CaptureCupsProgram({"lpstat", "-p", context->printer}, &status)) {
    ReadQueueStatus(context->printer, status, &context->queue_disabled, &context->disabled_message);
    return QueueState::kReady;
  }
  return SchedulerRuns() ? QueueState::kNoQueue : QueueState::kNoScheduler;
}

void ShowCupsUsage() {
  // The text's spelling ("Lable") is its own (kept for compatibility).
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

namespace {

// The tool's command line: the printer, the format and what to do with it.
struct CupsToolArgs {
  CupsLabelRequest request;
  std::string printer;
  int64_t show = 1;  // 0: errors leave out the usage and the system's text
  bool printer_given = false, adding = false, deleting = false, width_given = false, length_given = false;
};

// Reads the option pairs after the program name. False at the first one the
// tool refuses; `show` then has the value it had up to there.
bool ParseCupsToolArgs(int argc, const char* const* argv, CupsToolArgs* args) {
  if (argc - 1 == 0 || (argc - 1) % 2 != 0) return false;
  CupsLabelRequest& request = args->request;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const std::string_view value = argv[i + 1];
    // The printer name has a rule of its own below.
    if (value.empty() || (!StartsWith(option, "-P") && value.size() > kValueMax)) return false;
    if (StartsWith(option, "-specid")) {
      if (!IsSafeSpecId(value)) return false;
      request.given_id.assign(value);
    } else if (StartsWith(option, "-show")) {
      args->show = ParseLeadingDecimal(value);
    } else if (StartsWith(option, "-P")) {
      if (!IsCupsPrinterName(value)) return false;
      args->printer.assign(value);
      args->printer_given = true;
    } else if (StartsWith(option, "-n") || StartsWith(option, "-d")) {
      if (!IsSafeLabelName(value)) return false;
      request.name.assign(value);
      (option[1] == 'n' ? args->adding : args->deleting) = true;
    } else if (StartsWith(option, "-w")) {
      request.width = ParseLeadingDecimal(value);
      // Three hex digits of width would shift the identifier's later fields.
      if (request.width <= 0 || request.width >= 256) return false;
      args->width_given = true;
    } else if (StartsWith(option, "-h")) {
      request.length = ParseLeadingDecimal(value);
      if (request.length <= 0) return false;
      args->length_given = true;
    } else {
      return false;
    }
  }
  if (!args->printer_given) return false;
  if (args->adding && (args->deleting || !args->width_given || !args->length_given)) return false;
  return args->adding || args->deleting;
}

// The format's tape and printable dots. Used alone the tool sizes a new
// format on its tape, as the LPRng tool does, so that the identifier names
// the tape the filter prints on. False for a width no tape has.
bool SizeOnTape(bool adding, CupsLabelRequest* request) {
  if (!request->given_id.empty()) {
    request->printable_dots = DotsFromBareWidth(request->width);
    if (const TapeWidthRow* row = FindTapeInText(request->given_id)) request->printable_dots = row->printable_dots;
    return true;
  }
  if (!adding) return true;
  const bool heat_shrink = IsHeatShrinkName(request->name);
  const TapeWidthRow* row = FitWidthToTape(&request->width, heat_shrink);
  if (row == nullptr) return false;
  request->tape_name = row->tape_name;
  request->printable_dots = row->printable_dots;
  request->length = FitLengthToTape(request->length, heat_shrink);
  return true;
}

}  // namespace

int RunCupsTool(int argc, const char* const* argv, const CupsToolPaths& paths) {
  const char* self = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  bool model_found = false;
  // The tape models only: the kd-series has no CUPS queue of this driver.
  for (const labelimaging::ModelName& model : labelimaging::AllModelNames()) {
    model_found = model_found || (model.kind == labelimaging::ModelKind::kTape &&
                                  std::string_view(self).find(model.code) != std::string_view::npos);
  }
  if (!model_found) {
    std::printf("%s is invalid.\n\n", self);
    return 0;
  }

  CupsToolArgs args;
  if (!ParseCupsToolArgs(argc, argv, &args) || !SizeOnTape(args.adding, &args.request)) {
    if (args.show != 0) ShowCupsUsage();
    return 0;
  }
  const int64_t show = args.show;
  const bool adding = args.adding;
  const std::string& printer = args.printer;
  CupsLabelRequest& request = args.request;
  request.ppd_path = paths.ppd_path_for(printer);

  CupsToolContext context;
  context.printer = printer;
  context.tmp_ppd_path = paths.tmp_ppd_path;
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

  auto cannot_open = [&show, &context]() {
    if (show != 0) std::printf("%s\n", std::strerror(context.open_errno));
    return 1;
  };
  CupsResult rc = CupsResult::kOk;
  if (adding) {
    ClockReading clock;
    if (!ReadClock(&clock)) clock = ClockReading{};
    rc = AddLabelFormat(request, clock, &context);
  } else {
    rc = DeleteLabelFormat(request, &context);
  }
  if (rc == CupsResult::kCannotOpen) return cannot_open();
  return rc == CupsResult::kQueueNotSetUp ? kCupsExitNotUpdated : kCupsExitDone;
}

}  // namespace papertool
