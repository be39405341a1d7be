// The CUPS filter's run: arguments, PPD, settings, job files, pipeline.
#include "cupsfilter/filter_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/file_util.h"
#include "common/func_file.h"
#include "common/label_units.h"
#include "common/rc_file.h"
#include "cupsfilter/cancel_signal.h"
#include "cupsfilter/cups_args.h"
#include "cupsfilter/gs_command.h"
#include "cupsfilter/job_dir.h"
#include "cupsfilter/job_options.h"
#include "cupsfilter/job_pipeline.h"
#include "cupsfilter/job_rc.h"
#include "cupsfilter/page_placement.h"
#include "cupsfilter/page_stage.h"
#include "cupsfilter/paper_size.h"
#include "cupsfilter/ppd_info.h"

namespace cupsfilter {
namespace {

void Message(const std::string& text) {
  // A lost message must not stop the job.
  [[maybe_unused]] bool ok = fileutil::WriteAll(2, text + "\n");
}

bool ReadWholeFile(const std::string& path, std::string* pText) {
  fileutil::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  char buf[8192];
  for (;;) {
    ssize_t got = ::read(fd.get(), buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    pText->append(buf, static_cast<size_t>(got));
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
  std::string paperInfPath;  // the model's file, or the job's own
  std::string rcMedia;       // the Media value of the job's rc file
  LabelGeometry label;       // what the placement rule places pages on
};

constexpr double kToolMmPerInch = labelunits::kLabelMmPerInch;

// A custom size "Custom.WxH": that length on the tape (or tube) whose width
// is within 1 mm of W; a landscape size (W the length) is taken turned.
bool PlanCustomSize(const std::string& media, const std::string& text, bool heatShrink, const std::string& jobDir,
                    PaperPlan* pPlan) {
  double width = 0, length = 0;
  if (!ParseCustomSize(media, &width, &length)) {
    Message("ERROR: The label size " + media + " is not a size (Custom.WIDTHxLENGTHmm)");
    return false;
  }
  std::string tape = TapeForWidth(text, width, heatShrink);
  if (tape.empty() && !TapeForWidth(text, length, heatShrink).empty()) {
    std::swap(width, length);
    tape = TapeForWidth(text, width, heatShrink);
  }
  const char* kind = heatShrink ? "heat-shrink tube" : "tape";
  if (tape.empty()) {
    Message("ERROR: The label size " + media + " (" + SizeText(width, length) + ") cannot be printed: no " + kind +
            " of this printer is that wide");
    return false;
  }
  if (length < 4.0 || length > 1000.0) {
    Message("ERROR: The label size " + media + " (" + SizeText(width, length) +
            ") cannot be printed: labels are 4 to 1000 mm long");
    return false;
  }
  PaperSize tapeSize;
  if (LookupPaperSize(text, tape, &tapeSize) != PAPER_FOUND) return false;
  pPlan->page = {tapeSize.width, static_cast<int>(length / kToolMmPerInch * 180.0 + 1e-9)};
  pPlan->rcMedia = tape;
  pPlan->label.widthMm = ItemWidthMm(tape);
  pPlan->label.lengthMm = length;
  pPlan->paperInfPath = jobDir + "/paperinf";
  if (!WritePrivateFile(pPlan->paperInfPath, PaperInfLine(tape, pPlan->page))) {
    Message("ERROR: Cannot write " + pPlan->paperInfPath + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// Finds the media in the model's paper information file; a format that only
// the PPD knows gets a line of its own in the job directory, under the tape
// it is printed on.
bool PlanPaper(const std::string& media, bool heatShrink, const std::string& modelPaperInf, const PpdInfo& ppd,
               const std::string& jobDir, PaperPlan* pPlan) {
  std::string text;
  if (!ReadWholeFile(modelPaperInf, &text)) {
    Message("ERROR: Cannot read the paper information file " + modelPaperInf + ": " + std::strerror(errno));
    return false;
  }
  if (media.starts_with("Custom.") || media.starts_with("custom.")) {
    return PlanCustomSize(media, text, heatShrink, jobDir, pPlan);
  }
  // A built-in item or a format's identifier: the label is the page's dots
  // and lines; a built-in item is its tape's real width, a format also the
  // width of its PPD paper size.
  auto describe = [&](const PaperSize& page, std::string_view item) {
    pPlan->label.widthMm = ItemWidthMm(item) > 0 ? ItemWidthMm(item) : PixelsToMm(page.width);
    // The middle of the lengths that give these lines.
    pPlan->label.lengthMm = (page.height + 0.5) * kToolMmPerInch / 180.0;
    if (const PpdArea* area = FindPpdArea(ppd, media)) {
      if (area->paperWidth > 0) pPlan->label.otherWidthsMm.push_back(area->paperWidth * 25.4 / 72.0);
    }
  };
  // Heat-shrink asked for (MediaType) on a tape size: the tube of that width.
  if (heatShrink && media.starts_with("tzS")) {
    const std::string tube = "tzHS" + media.substr(3);
    PaperSize size;
    if (LookupPaperSize(text, tube, &size) == PAPER_FOUND) {
      pPlan->page = size;
      pPlan->paperInfPath = modelPaperInf;
      pPlan->rcMedia = tube;
      describe(size, tube);
      return true;
    }
    Message("ERROR: The label size " + media +
            " as heat-shrink tube cannot be printed: no tube of this printer is that wide");
    return false;
  }
  const PaperLookup found = LookupPaperSize(text, media, &pPlan->page);
  if (found == PAPER_FOUND) {
    pPlan->paperInfPath = modelPaperInf;
    pPlan->rcMedia = media;
    describe(pPlan->page, media);
    return true;
  }
  if (found == PAPER_BAD_LINE) {
    Message("ERROR: The line of " + media + " in " + modelPaperInf + " is malformed");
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
  PaperSize tapeSize;
  if (tape.empty() || LookupPaperSize(text, tape, &tapeSize) != PAPER_FOUND || size.height <= 0) {
    Message("ERROR: No tape of this printer fits the label size " + media);
    return false;
  }
  if (size.width <= 0 || size.width > tapeSize.width) size.width = tapeSize.width;
  pPlan->page = size;
  pPlan->rcMedia = tape;
  describe(size, media);
  pPlan->paperInfPath = jobDir + "/paperinf";
  if (!WritePrivateFile(pPlan->paperInfPath, PaperInfLine(tape, size))) {
    Message("ERROR: Cannot write " + pPlan->paperInfPath + ": " + std::strerror(errno));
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

int Run(int argc, const char* const* argv, const FilterConfig& config, JobDirGuard* pDir) {
  CupsArgs args;
  switch (ParseCupsArgs(argc, argv, &args)) {
    case ARGS_OK:
      break;
    case ARGS_WRONG_COUNT:
      Message("ERROR: Usage: labelcupsfilter job-id user title copies options [file]");
      return 1;
    case ARGS_BAD_COPIES:
      Message("ERROR: Invalid number of copies: " + std::string(argv[4]));
      return 1;
  }

  PpdInfo ppd;
  if (config.ppdPath.empty() || !ReadPpdFile(config.ppdPath, &ppd)) {
    Message("ERROR: Cannot read the printer's PPD file " + config.ppdPath);
    return 1;
  }
  if (!IsModelCode(ppd.modelCode)) {
    Message("ERROR: The PPD file " + config.ppdPath + " names no label printer model (*LabelModelCode)");
    return 1;
  }
  const std::string model = ppd.modelCode;

  tzstore::RcInfo rcInfo;
  tzstore::InitRcInfo(&rcInfo);
  tzstore::CustomTapeList tapes;
  const std::string funcPath = config.funcPath(model);
  const std::string rcPath = config.rcPath(model);
  if (tzstore::LoadFuncFile(funcPath.c_str(), &rcInfo, &tapes) != 0) {
    Message("ERROR: Cannot read the settings of model " + model + " (" + funcPath + ")");
    return 1;
  }
  if (tzstore::LoadRcFile(rcPath.c_str(), &rcInfo) != 0) {
    Message("ERROR: Cannot read the settings of model " + model + " (" + rcPath + ")");
    return 1;
  }

  JobChoices choices;
  std::vector<std::string> warnings;
  ApplyJobOptions(ppd, args.options, args.copies, &rcInfo, &choices, &warnings);
  for (const std::string& w : warnings) Message("WARNING: " + w);
  if (!choices.mediaError.empty()) {
    Message("ERROR: The label size " + choices.mediaError + " is not one this printer prints");
    return 1;
  }
  if (!IsSafeMediaName(choices.media)) {
    Message("ERROR: The label size name is not usable: " + choices.media);
    return 1;
  }

  if (!MakeJobDir(config.tmpDir, &pDir->path)) {
    Message("ERROR: Cannot create a job directory in " + config.tmpDir + ": " + std::strerror(errno));
    return 1;
  }
  PaperPlan paper;
  if (!PlanPaper(choices.media, choices.heatShrink, config.paperInfPath(model), ppd, pDir->path, &paper)) return 1;
  paper.label.dots = paper.page.width;
  paper.label.lines = paper.page.height;

  // Page placement options. After pdftopdf (its mark heads the PDF) page
  // ranges, orientation and scaling are done: every page has the label's size.
  PlacementOptions placement;
  std::string pageList;
  if (const std::string* value = FindOption(args.options, "print-scaling")) {
    if (!ParseScaling(*value, &placement.scaling)) Message("WARNING: Ignoring print-scaling=" + *value);
  }
  if (const std::string* value = FindOption(args.options, "orientation-requested")) {
    const int o = std::atoi(value->c_str());
    if (o >= 3 && o <= 6) placement.orientation = o;
    else Message("WARNING: Ignoring orientation-requested=" + *value);
  } else if (const std::string* land = FindOption(args.options, "landscape"); land != nullptr && *land != "false") {
    placement.orientation = 4;
  }
  if (const std::string* value = FindOption(args.options, "page-ranges")) {
    std::vector<std::pair<int, int>> ranges;
    if (ParsePageRanges(*value, &ranges)) {
      pageList = *value;
    } else {
      Message("WARNING: Ignoring page-ranges=" + *value);
    }
  }
  SetRcMedia(&rcInfo, paper.rcMedia);

  const std::string jobRc = pDir->path + "/job.rc";
  if (!WritePrivateFile(jobRc, RcFileText(rcInfo))) {
    Message("ERROR: Cannot write " + jobRc + ": " + std::strerror(errno));
    return 1;
  }

  std::string document = args.file;
  if (document.empty()) {
    document = pDir->path + "/document";
    if (!CopyToPrivateFile(0, document)) {
      if (CancelRequested()) return 0;
      Message("ERROR: Cannot read the document: " + std::string(std::strerror(errno)));
      return 1;
    }
  }

  if (FromPdftopdf(document)) {
    Message("DEBUG: pdftopdf prepared the document: its page ranges, orientation and scaling stand");
    pageList.clear();
    placement = PlacementOptions{};
  }

  Message("DEBUG: label " + choices.media + " printed as " + paper.rcMedia + ", " +
          std::to_string(paper.page.width) + " x " + std::to_string(paper.page.height) + " dots, " +
          std::to_string(choices.copies) + (choices.collate ? " collated" : " uncollated") + " copies");
  Message("INFO: Printing the label");

  GsRequest gs;
  gs.program = config.ghostscript;
  gs.document = document;
  gs.passes = choices.collate ? choices.copies : 1;
  gs.pageList = pageList;
  PageStageConfig stageConfig;
  stageConfig.label = paper.label;
  stageConfig.placement = placement;
  stageConfig.sheetsPerPage = choices.collate ? 1 : choices.copies;
  stageConfig.labelName = choices.media;
  PageStage stage(stageConfig, [](const std::string& line) { Message(line); });
  PipelineRequest request;
  request.gsArgs = GhostscriptArgs(gs);
  request.stage = [&stage](const char* data, size_t size, std::string* pOut) { return stage.Feed(data, size, pOut); };
  request.filterArgs = {config.labelfilter, "-P", config.printer.empty() ? "label" : config.printer, "-pi",
                        paper.paperInfPath, "-rc", jobRc, "-out", "cat"};
  request.tmpDir = pDir->path;
  const PipelineResult result = RunPipeline(request);
  if (result.filterPid > 0) RemoveSpoolLeftovers(config.spoolDir, result.filterPid);

  switch (result.outcome) {
    case PIPELINE_OK:
      return 0;
    case PIPELINE_CANCELLED:
      Message("INFO: The job was cancelled");
      return 0;
    case PIPELINE_GS_FAILED:
      Message("ERROR: Ghostscript could not read the document" +
              (result.gsError.empty() ? " (status " + std::to_string(result.gsStatus) + ")"
                                      : ": " + result.gsError));
      return 1;
    case PIPELINE_FILTER_FAILED:
      if (!result.gsError.empty()) {
        Message("ERROR: Ghostscript could not read the document: " + result.gsError);
      } else {
        Message("ERROR: labelfilter ended with status " + std::to_string(result.filterStatus));
      }
      return 1;
    case PIPELINE_START_FAILED:
      return 1;
    case PIPELINE_STAGE_FAILED:
      Message("ERROR: Ghostscript's pages could not be read");
      return 1;
  }
  return 1;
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
