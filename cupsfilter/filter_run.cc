// The CUPS filter's run: arguments, PPD, settings, job files, pipeline.
#include "cupsfilter/filter_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/file_util.h"
#include "common/func_file.h"
#include "common/gs_command.h"
#include "common/private_dir.h"
#include "common/rc_file.h"
#include "cupsfilter/cancel_signal.h"
#include "cupsfilter/cups_args.h"
#include "cupsfilter/document_options.h"
#include "cupsfilter/job_dir.h"
#include "cupsfilter/job_options.h"
#include "cupsfilter/job_pipeline.h"
#include "cupsfilter/job_rc.h"
#include "cupsfilter/page_stage.h"
#include "cupsfilter/paper_size.h"
#include "cupsfilter/pdf_render.h"
#include "cupsfilter/ppd_info.h"
#include "cupsfilter/queue_limits.h"
#include "imaging/model_table.h"
#include "imaging/page_placement.h"
#include "imaging/page_units.h"

namespace cupsfilter {
using labelimaging::LabelGeometry;
using labelimaging::PixelsToMm;
using labelimaging::SizeText;

namespace {

void Message(const std::string& text) {
  // A lost message must not stop the job.
  [[maybe_unused]] bool ok = fileutil::WriteAll(2, text + "\n");
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  fileutil::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  char buf[8192];
  for (;;) {
    ssize_t got = ::read(fd.get(), buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text->append(buf, static_cast<size_t>(got));
  }
}

// True when pdftopdf wrote the document: its comment lines head the file.
bool FromPdftopdf(const std::string& path) {
  fileutil::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  char buf[512];
  ssize_t got;
  while ((got = ::read(fd.get(), buf, sizeof buf)) < 0 && errno == EINTR) {
  }
  return got > 0 &&
         std::string_view(buf, static_cast<size_t>(got)).find("%%PDFTOPDFNumCopies") != std::string_view::npos;
}

bool IsModelCode(std::string_view code) {
  if (code.empty() || code.size() > 32) return false;
  for (char c : code) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// The page size and the paper information file labelfilter gets for it.
struct PaperPlan {
  PaperSize page;
  std::string paper_inf_path;  // the model's file, or the job's own
  std::string rc_media;        // the Media value of the job's rc file
  LabelGeometry label;       // what the placement rule places pages on
};

constexpr double kToolMmPerInch = labelimaging::kLabelMmPerInch;

// A custom size "Custom.WxH": that length on the tape (or tube) whose width
// is within 1 mm of W; a landscape size (W the length) is taken turned.
bool PlanCustomSize(const std::string& media, const std::string& text, bool heat_shrink, const std::string& job_dir,
                    PaperPlan* plan) {
  double width = 0, length = 0;
  if (!ParseCustomSize(media, &width, &length)) {
    Message("ERROR: The label size " + media + " is not a size (Custom.WIDTHxLENGTHmm)");
    return false;
  }
  std::string tape = TapeForWidth(text, width, heat_shrink);
  if (tape.empty() && !TapeForWidth(text, length, heat_shrink).empty()) {
    std::swap(width, length);
    tape = TapeForWidth(text, width, heat_shrink);
  }
  const char* kind = heat_shrink ? "heat-shrink tube" : "tape";
  if (tape.empty()) {
    Message("ERROR: The label size " + media + " (" + SizeText(width, length) + ") cannot be printed: no " + kind +
            " of this printer is that wide");
    return false;
  }
  if (length < labelimaging::kCustomLengthMm.min || length > labelimaging::kCustomLengthMm.max) {
    Message("ERROR: The label size " + media + " (" + SizeText(width, length) +
            ") cannot be printed: labels are 4 to 1000 mm long");
    return false;
  }
  PaperSize tape_size;
  if (LookupPaperSize(text, tape, &tape_size) != PaperLookup::kFound) return false;
  plan->page = {tape_size.width, static_cast<int>(length / kToolMmPerInch * labelimaging::kDotsPerInch + 1e-9)};
  plan->rc_media = tape;
  plan->label.width_mm = ItemWidthMm(tape);
  plan->label.length_mm = length;
  plan->paper_inf_path = job_dir + "/paperinf";
  if (!WritePrivateFile(plan->paper_inf_path, PaperInfLine(tape, plan->page))) {
    Message("ERROR: Cannot write " + plan->paper_inf_path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// Finds the media in the model's paper information file; a format that only
// the PPD knows gets a line of its own in the job directory, under the tape
// it is printed on.
bool PlanPaper(const std::string& media, bool heat_shrink, const std::string& model_paper_inf, const PpdInfo& ppd,
               const std::string& job_dir, PaperPlan* plan) {
  std::string text;
  if (!ReadWholeFile(model_paper_inf, &text)) {
    Message("ERROR: Cannot read the paper information file " + model_paper_inf + ": " + std::strerror(errno));
    return false;
  }
  if (media.starts_with("Custom.") || media.starts_with("custom.")) {
    return PlanCustomSize(media, text, heat_shrink, job_dir, plan);
  }
  // A built-in item or a format's identifier: the label is the page's dots
  // and lines; a built-in item is its tape's real width, a format also the
  // width of its PPD paper size.
  auto describe = [&](const PaperSize& page, std::string_view item) {
    plan->label.width_mm = ItemWidthMm(item) > 0 ? ItemWidthMm(item) : PixelsToMm(page.width);
    // The middle of the lengths that give these lines.
    plan->label.length_mm = (page.height + 0.5) * kToolMmPerInch / labelimaging::kDotsPerInch;
    if (const PpdArea* area = FindPpdArea(ppd, media)) {
      if (area->paper_width > 0) plan->label.other_widths_mm.push_back(area->paper_width * labelimaging::kMmPerInch / labelimaging::kPointsPerInch);
    }
  };
  // Heat-shrink asked for (MediaType) on a tape size: the tube of that width.
  if (heat_shrink && media.starts_with("tzS")) {
    const std::string tube = "tzHS" + media.substr(3);
    PaperSize size;
    if (LookupPaperSize(text, tube, &size) == PaperLookup::kFound) {
      plan->page = size;
      plan->paper_inf_path = model_paper_inf;
      plan->rc_media = tube;
      describe(size, tube);
      return true;
    }
    Message("ERROR: The label size " + media +
            " as heat-shrink tube cannot be printed: no tube of this printer is that wide");
    return false;
  }
  const PaperLookup found = LookupPaperSize(text, media, &plan->page);
  if (found == PaperLookup::kFound) {
    plan->paper_inf_path = model_paper_inf;
    plan->rc_media = media;
    describe(plan->page, media);
    return true;
  }
  if (found == PaperLookup::kBadLine) {
    Message("ERROR: The line of " + media + " in " + model_paper_inf + " is malformed");
    return false;
  }
  const PpdArea* area = FindPpdArea(ppd, media);
  if (area == nullptr) {
    Message("ERROR: The label size " + media + " is unknown to this printer");
    return false;
  }
  PaperSize size = PaperSizeFromArea(*area);
  std::string tape = TapeItemOfId(media);
  if (tape.empty()) tape = NarrowestTapeFor(text, size.width);
  PaperSize tape_size;
  if (tape.empty() || LookupPaperSize(text, tape, &tape_size) != PaperLookup::kFound || size.height <= 0) {
    Message("ERROR: No tape of this printer fits the label size " + media);
    return false;
  }
  if (size.width <= 0 || size.width > tape_size.width) size.width = tape_size.width;
  plan->page = size;
  plan->rc_media = tape;
  describe(size, media);
  plan->paper_inf_path = job_dir + "/paperinf";
  if (!WritePrivateFile(plan->paper_inf_path, PaperInfLine(tape, size))) {
    Message("ERROR: Cannot write " + plan->paper_inf_path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// Owns the job directory for the run.
class JobDirGuard {
 public:
  ~JobDirGuard() { RemoveJobDir(path); }
  std::string path;
};

// The queue's PPD and its model's settings (function and rc file). False
// after reporting what could not be read.
bool LoadModelSettings(const FilterConfig& config, PpdInfo* ppd, tzstore::RcInfo* rc_info) {
  if (config.ppd_path.empty() || !ReadPpdFile(config.ppd_path, ppd)) {
    Message("ERROR: Cannot read the printer's PPD file " + config.ppd_path);
    return false;
  }
  if (!IsModelCode(ppd->model_code)) {
    Message("ERROR: The PPD file " + config.ppd_path + " names no label printer model (*LabelModelCode)");
    return false;
  }
  const std::string model = ppd->model_code;
  tzstore::InitRcInfo(rc_info);
  tzstore::CustomTapeList tapes;
  const std::string func_path = config.func_path(model);
  const std::string rc_path = config.rc_path(model);
  if (tzstore::LoadFuncFile(func_path.c_str(), rc_info, &tapes) != tzstore::StoreError::kNone) {
    Message("ERROR: Cannot read the settings of model " + model + " (" + func_path + ")");
    return false;
  }
  if (tzstore::LoadRcFile(rc_path.c_str(), rc_info) != tzstore::StoreError::kNone) {
    Message("ERROR: Cannot read the settings of model " + model + " (" + rc_path + ")");
    return false;
  }
  return true;
}

// The job's end as CUPS is told it; gives the exit status.
int ReportOutcome(const PipelineResult& result, const std::string& renderer, const PageStage& stage,
                  int page_seconds) {
  switch (result.outcome) {
    case PipelineOutcome::kOk:
      return 0;
    case PipelineOutcome::kCancelled:
      Message("INFO: The job was cancelled");
      return 0;
    case PipelineOutcome::kGsFailed:
      Message(
          "ERROR: " + renderer + " could not read the document" +
          (result.gs_error.empty() ? " (status " + std::to_string(result.gs_status) + ")" : ": " + result.gs_error));
      return 1;
    case PipelineOutcome::kFilterFailed:
      if (!result.gs_error.empty()) {
        Message("ERROR: " + renderer + " could not read the document: " + result.gs_error);
      } else {
        Message("ERROR: labelfilter ended with status " + std::to_string(result.filter_status));
      }
      return 1;
    case PipelineOutcome::kStartFailed:
      return 1;
    case PipelineOutcome::kStageFailed:
      Message("ERROR: " + (stage.error().empty() ? renderer + "'s pages could not be read" : stage.error()));
      return 1;
    case PipelineOutcome::kTimedOut:
      Message("ERROR: Page " + std::to_string(stage.pages_read() + 1) + " took longer than " +
              std::to_string(page_seconds) + " s to draw, the queue's page time limit; the job was stopped");
      return 1;
  }
  return 1;
}

// What the run has settled before the document is drawn.
struct JobPlan {
  JobChoices choices;
  PaperPlan paper;
  DocumentOptions pages;
  std::vector<std::string> page_lines;  // what ReadDocumentOptions had to say
  QueueLimits limits;
  std::string job_dir, job_rc, document;
};

// Draws the document and prints it through labelfilter; gives the exit
// status.
int PrintDocument(const FilterConfig& config, const JobPlan& plan) {
  std::unique_ptr<labelimaging::PdfDocument> pdf;
  const PageSelection& pages = plan.pages.pages;
  const Renderer renderer = ChooseRenderer(plan.document, Message, &pdf);
  if (renderer == Renderer::kRefused) return 1;
  if (renderer == Renderer::kGhostscript && (pages.page_set != PageSet::kAll || pages.reverse)) {
    Message("WARNING: Ghostscript prints every page of the range in order: page-set and output-order are ignored");
  }

  process::GsRequest gs;
  gs.program = config.ghostscript;
  gs.document = plan.document;
  gs.passes = plan.choices.collate ? plan.choices.copies : 1;
  gs.page_list = pages.page_list;
  PageStageConfig stage_config;
  stage_config.label = plan.paper.label;
  stage_config.placement = plan.pages.placement;
  stage_config.sheets_per_page = plan.choices.collate ? 1 : plan.choices.copies;
  stage_config.label_name = plan.choices.media;
  stage_config.max_labels = plan.limits.max_labels;
  PageStage stage(stage_config, [](const std::string& line) { Message(line); });
  PipelineRequest request;
  request.gs_args = process::GhostscriptArgs(gs);
  if (renderer == Renderer::kPoppler) {
    request.render = [&pdf, &pages, &gs] { return WritePdfPages(*pdf, pages, gs.passes, 1); };
  }
  request.stage = [&stage](const char* data, size_t size, std::string* out) { return stage.Feed(data, size, out); };
  request.filter_args = {config.labelfilter, "-P", config.printer.empty() ? "label" : config.printer, "-pi",
                         plan.paper.paper_inf_path, "-rc", plan.job_rc, "-out", "cat"};
  request.tmp_dir = plan.job_dir;
  // Ghostscript's own empty folder: a document may write only there, and
  // never over the job's files beside it.
  fileutil::PrivateDir render_dir;
  if (!render_dir.Make(plan.job_dir, "render-")) {
    Message("ERROR: Cannot create a folder in " + plan.job_dir + ": " + std::strerror(errno));
    return 1;
  }
  request.render_dir = render_dir.path();
  request.page_seconds = plan.limits.page_seconds;
  request.pages_read = [&stage] { return stage.pages_read(); };
  const PipelineResult result = RunPipeline(request);
  if (result.filter_pid > 0) RemoveSpoolLeftovers(config.spool_dir, result.filter_pid);
  return ReportOutcome(result, renderer == Renderer::kPoppler ? "Poppler" : "Ghostscript", stage,
                       plan.limits.page_seconds);
}

// The document from its file or standard input. A document pdftopdf
// prepared has its pages chosen, ordered, turned and scaled: the job's
// options for them are dropped unread; otherwise their warnings are said.
// False with *status set when there is none to print.
bool TakeDocument(const CupsArgs& args, JobPlan* plan, int* status) {
  plan->document = args.file;
  if (plan->document.empty()) {
    plan->document = plan->job_dir + "/document";
    if (!CopyToPrivateFile(0, plan->document)) {
      if (CancelRequested()) {
        *status = 0;
        return false;
      }
      Message("ERROR: Cannot read the document: " + std::string(std::strerror(errno)));
      *status = 1;
      return false;
    }
  }
  if (FromPdftopdf(plan->document)) {
    Message("DEBUG: pdftopdf prepared the document: its page ranges, orientation and scaling stand");
    plan->pages = DocumentOptions{};
    return true;
  }
  for (const std::string& line : plan->page_lines) Message(line);
  return true;
}

int Run(int argc, const char* const* argv, const FilterConfig& config, JobDirGuard* dir) {
  CupsArgs args;
  switch (ParseCupsArgs(argc, argv, &args)) {
    case ArgsResult::kOk:
      break;
    case ArgsResult::kWrongCount:
      Message("ERROR: Usage: labelcupsfilter job-id user title copies options [file]");
      return 1;
    case ArgsResult::kBadCopies:
      Message("ERROR: Invalid number of copies: " + std::string(argv[4]));
      return 1;
  }

  PpdInfo ppd;
  tzstore::RcInfo rc_info;
  if (!LoadModelSettings(config, &ppd, &rc_info)) return 1;
  const std::string model = ppd.model_code;

  JobPlan plan;
  JobChoices& choices = plan.choices;
  std::vector<std::string> warnings;
  ApplyJobOptions(ppd, args.options, args.copies, &rc_info, &choices, &warnings);
  plan.limits = ReadQueueLimits(ppd, args.options, &warnings);
  for (const std::string& w : warnings) Message("WARNING: " + w);
  if (!choices.media_error.empty()) {
    Message("ERROR: The label size " + choices.media_error + " is not one this printer prints");
    return 1;
  }
  if (!IsSafeMediaName(choices.media)) {
    Message("ERROR: The label size name is not usable: " + choices.media);
    return 1;
  }

  if (!MakeJobDir(config.tmp_dir, &dir->path)) {
    Message("ERROR: Cannot create a job directory in " + config.tmp_dir + ": " + std::strerror(errno));
    return 1;
  }
  plan.job_dir = dir->path;
  PaperPlan& paper = plan.paper;
  if (!PlanPaper(choices.media, choices.heat_shrink, config.paper_inf_path(model), ppd, dir->path, &paper)) return 1;
  paper.label.dots = paper.page.width;
  paper.label.lines = paper.page.height;

  ReadDocumentOptions(args.options, &plan.pages, &plan.page_lines);
  SetRcMedia(&rc_info, paper.rc_media);

  plan.job_rc = dir->path + "/job.rc";
  if (!WritePrivateFile(plan.job_rc, RcFileText(rc_info))) {
    Message("ERROR: Cannot write " + plan.job_rc + ": " + std::strerror(errno));
    return 1;
  }
  int status = 0;
  if (!TakeDocument(args, &plan, &status)) return status;

  Message("DEBUG: label " + choices.media + " printed as " + paper.rc_media + ", " + std::to_string(paper.page.width) +
          " x " + std::to_string(paper.page.height) + " dots, " + std::to_string(choices.copies) +
          (choices.collate ? " collated" : " uncollated") + " copies");
  Message("INFO: Printing the label");
  return PrintDocument(config, plan);
}

}  // namespace

int RunCupsFilter(int argc, const char* const* argv, const FilterConfig& config) {
  if (!InstallJobSignals()) {
    Message("ERROR: Cannot set up signal handling: " + std::string(std::strerror(errno)));
    return 1;
  }
  JobDirGuard dir;
  return Run(argc, argv, config, &dir);
}

}  // namespace cupsfilter
