// The CUPS filter's run: arguments, PPD, settings, job files, pipeline.
#include "cupsfilter/filter_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/file_util.h"
#include "common/func_file.h"
#include "common/rc_file.h"
#include "cupsfilter/cancel_signal.h"
#include "cupsfilter/cups_args.h"
#include "cupsfilter/gs_command.h"
#include "cupsfilter/job_dir.h"
#include "cupsfilter/job_options.h"
#include "cupsfilter/job_pipeline.h"
#include "cupsfilter/job_rc.h"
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
};

// Finds the media in the model's paper information file; a format that only
// the PPD knows gets a line of its own in the job directory, under the tape
// it is printed on.
bool PlanPaper(const std::string& media, const std::string& modelPaperInf, const PpdInfo& ppd,
               const std::string& jobDir, PaperPlan* pPlan) {
  std::string text;
  if (!ReadWholeFile(modelPaperInf, &text)) {
    Message("ERROR: Cannot read the paper information file " + modelPaperInf + ": " + std::strerror(errno));
    return false;
  }
  const PaperLookup found = LookupPaperSize(text, media, &pPlan->page);
  if (found == PAPER_FOUND) {
    pPlan->paperInfPath = modelPaperInf;
    pPlan->rcMedia = media;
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
  if (!IsSafeMediaName(choices.media)) {
    Message("ERROR: The label size name is not usable: " + choices.media);
    return 1;
  }

  if (!MakeJobDir(config.tmpDir, &pDir->path)) {
    Message("ERROR: Cannot create a job directory in " + config.tmpDir + ": " + std::strerror(errno));
    return 1;
  }
  PaperPlan paper;
  if (!PlanPaper(choices.media, config.paperInfPath(model), ppd, pDir->path, &paper)) return 1;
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

  Message("DEBUG: label " + choices.media + " printed as " + paper.rcMedia + ", " +
          std::to_string(paper.page.width) + " x " + std::to_string(paper.page.height) + " dots, " +
          std::to_string(choices.copies) + (choices.collate ? " collated" : " uncollated") + " copies");
  Message("INFO: Printing the label");

  GsRequest gs;
  gs.program = config.ghostscript;
  gs.document = document;
  gs.passes = choices.collate ? choices.copies : 1;
  gs.page = paper.page;
  PipelineRequest request;
  request.gsArgs = GhostscriptArgs(gs);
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
