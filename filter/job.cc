// The filter's command line, page loop and end of job.
#include "filter/job.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/report.h"
#include "filter/commands.h"
#include "filter/ppm_reader.h"
#include "filter/render.h"
#include "filter/termination.h"
#include "filter/trim_page.h"

namespace labelfilter {
namespace {

void Message(const char* prefix, const char* text) { std::fprintf(stderr, "%s%s", prefix, text); }

bool IsUncollatedCopies(const Job& job) { return job.args.nCollate == 0 && job.nCopiesPerPage > 1; }

void CloseReplayFile(ReplayFile* pReplay) {
  if (pReplay->fd < 0) return;
  ::close(pReplay->fd);
  ::unlink(pReplay->szPath);
  pReplay->fd = -1;
}

}  // namespace

int ParseArguments(int argc, const char* const* argv, JobArgs* pArgs) {
  using tzstore::ReportError;
  pArgs->nInputFd = 0;
  pArgs->nOutputFd = 1;
  pArgs->bHavePaperinf = pArgs->bHaveRc = false;
  pArgs->nSerial = 0;
  bool have_input = false;

  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool is_switch = word == "-P" || word == "-port" || word == "-pi" || word == "-rc" || word == "-out";
    if (is_switch) {
      if (i + 1 >= argc) return ReportError(tzstore::ERR_INVALID_OPTION, argv[i]);
      const char* value = argv[++i];
      if (word == "-P") {
        pArgs->printerName = value;
      } else if (word == "-port") {
        pArgs->nSerial = std::strcmp(value, "SERIAL") == 0 ? 1 : 0;
      } else if (word == "-pi") {
        pArgs->paperinfPath = value;
        pArgs->bHavePaperinf = true;
      } else if (word == "-rc") {
        pArgs->rcPath = value;
        pArgs->bHaveRc = true;
      } else if (std::strcmp(value, "cat") == 0) {
        pArgs->outputFile.Reset();
        pArgs->nOutputFd = 1;
      } else {
        pArgs->outputFile.Reset(::open(value, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!pArgs->outputFile.valid()) return ReportError(tzstore::ERR_CANNOT_OPEN_FILE, value);
        pArgs->nOutputFd = pArgs->outputFile.get();
      }
      continue;
    }
    if (have_input) return ReportError(tzstore::ERR_INVALID_OPTION, argv[i]);
    pArgs->inputFile.Reset(::open(argv[i], O_RDONLY | O_CLOEXEC));
    if (!pArgs->inputFile.valid()) return ReportError(tzstore::ERR_CANNOT_OPEN_FILE, argv[i]);
    pArgs->nInputFd = pArgs->inputFile.get();
    have_input = true;
  }
  if (pArgs->bHaveRc && pArgs->bHavePaperinf) return 0;
  return ReportError(tzstore::ERR_INVALID_OPTION);
}

int CreateTempFile(const char* pszDefaultDir, char* pszPath, size_t nSize) {
  // An empty TMPDIR counts as not set: it would put the file in "/".
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = pszDefaultDir;
  if (nSize < 2) return -1;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    std::snprintf(pszPath, nSize - 1, "%s/%08lx%05lx", dir, static_cast<unsigned long>(tv.tv_sec),
                  static_cast<unsigned long>(tv.tv_usec));
    const int fd = ::open(pszPath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

void OnTerminate(Job* pJob) {
  IgnoreTerminate();
  CloseSpoolFile(&pJob->spool);
  ReleaseSendBuffer(&pJob->send);
  RemoveTrimFile(&pJob->trim);
  pJob->bTerminated = true;
}

int RunJob(Job* pJob) {
  PrintContext& ctx = pJob->ctx;
  pJob->bTrimming = ctx.nTrimTape == 1;
  if (!pJob->input) pJob->input = std::make_unique<InputStream>(pJob->args.nInputFd);
  pJob->input->SetStopFlag(TerminateFlag());
  pJob->trim.path = pJob->spoolDir + "/tzlw4100dxpagefile_Trim_" + std::to_string(::getpid());

  if (AllocSendBuffer(&pJob->send) != 0) return 1;
  ResetSpoolState(&pJob->spool, pJob->spoolDir, ::getpid());

  // The closing steps of a termination request, or of a sheet that could not
  // be rendered: nothing is delivered.
  // The failure that led here has been reported where it happened.
  auto terminate = [&]() {
    const bool requested = TerminateRequested();
    OnTerminate(pJob);
    return requested ? 0 : 1;
  };

  for (pJob->nPageIndex = 0;; ++pJob->nPageIndex) {
    const int header = ReadPpmHeader(pJob->input.get(), pJob->nPageIndex);
    if (TerminateRequested()) return terminate();
    if (header == -1) {
      tzstore::ReportError(tzstore::ERR_PRINT_PHASE);
      break;
    }
    if (header == 1) break;
    if (pJob->nPageIndex == 0) pJob->nCopiesPerPage = pJob->args.nCollate > 0 ? 1 : pJob->args.nCopies;

    for (pJob->nCopyIndex = 0; pJob->nCopyIndex < pJob->nCopiesPerPage; ++pJob->nCopyIndex) {
      const int sheet = pJob->nCopiesPerPage * pJob->nPageIndex + pJob->nCopyIndex;
      if (sheet > 0) EndSheet(&pJob->spool, &pJob->send, false);
      if (pJob->bTrimming && pJob->nCopyIndex == 0) TrimPage(pJob, sheet + 1);
      if (IsUncollatedCopies(*pJob)) {
        if (pJob->nCopyIndex == 0) {
          pJob->replay.fd = CreateTempFile(pJob->defaultTempDir.c_str(), pJob->replay.szPath, kPathSize);
          if (pJob->replay.fd < 0) Message("ERROR: ", "Unable to create a temporay file\n");
        } else if (pJob->replay.fd >= 0) {
          (void)::lseek(pJob->replay.fd, 0, SEEK_SET);
        }
      }
      if (StartSheet(ctx, &pJob->spool, &pJob->send) != 0) {
        if (TerminateRequested()) return terminate();
        CloseReplayFile(&pJob->replay);
        pJob->nSheetsNotStarted += pJob->nCopiesPerPage - pJob->nCopyIndex;
        break;
      }
      if (RenderPage(pJob) != 0) return terminate();
      if (IsUncollatedCopies(*pJob) && pJob->nCopyIndex == pJob->nCopiesPerPage - 1) {
        CloseReplayFile(&pJob->replay);
      }
    }
  }

  // A page that was read but not printed (its copies abandoned) leaves its
  // replay file behind; it is of no further use.
  CloseReplayFile(&pJob->replay);
  if (pJob->nPageIndex > 0) EndSheet(&pJob->spool, &pJob->send, true);
  if (TerminateRequested()) return terminate();
  RemoveTrimFile(&pJob->trim);

  const int delivered = DeliverSpoolFiles(&pJob->spool, pJob->args.nOutputFd);
  ReleaseSendBuffer(&pJob->send);
  if (delivered != 0) return 1;
  // Sheets that never reached the spool are missing from what was delivered:
  // the job did not print as asked, whatever else went out.
  if (pJob->nSheetsNotStarted > 0) {
    Message("ERROR: ", "Not every page could be printed.\n");
    return 1;
  }
  if (pJob->nPageIndex > 0) {
    Message("INFO: ", "The printer is ready to print.\n");
    return 0;
  }
  Message("ERROR: ", "No pages found!\n");
  return 1;
}

}  // namespace labelfilter
