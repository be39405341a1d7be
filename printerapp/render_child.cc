// Starting a renderer child in a private folder and reading its pages.
#include "printerapp/render_child.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/child_process.h"
#include "common/file_util.h"
#include "common/gs_command.h"
#include "common/private_dir.h"
#include "common/watched_read.h"
#include "imaging/pgm_stream.h"
#include "printerapp/pdf_drawing.h"

namespace printerapp {
namespace {

using Clock = std::chrono::steady_clock;

// The child's start: Ghostscript as every Ghostscript run starts, the PDF
// drawing child the same way with this program in Ghostscript's place.
process::SpawnRequest ChildSpawn(const RenderRequest& request, const std::string& private_dir) {
  if (request.kind == ChildKind::kGhostscript) return process::GhostscriptSpawn(request.args, private_dir);
  const std::string document = request.args.empty() ? std::string() : request.args[0];
  process::SpawnRequest spawn = process::GhostscriptSpawn({"label-printer-app", kDrawPdfArgument, document}, private_dir);
  // This very program, whatever name it was started by.
  spawn.program = "/proc/self/exe";
  spawn.search_path = false;
  return spawn;
}

// The pipes and the child, started in the job's private folder.
struct Started {
  fileutil::PrivateDir dir;
  fileutil::UniqueFd data, messages;
  process::ChildProcess child;
};

bool Start(const RenderRequest& request, Started* started, std::string* why) {
  const char* temp = papplGetTempDir();
  if (!started->dir.Make(temp != nullptr ? temp : "/tmp", "label-printer-app-")) {
    *why = std::string("no private folder for the job: ") + std::strerror(errno);
    return false;
  }
  int data[2], messages[2];
  if (::pipe2(data, O_CLOEXEC) != 0) {
    *why = std::string("no pipe: ") + std::strerror(errno);
    return false;
  }
  started->data.Reset(data[0]);
  fileutil::UniqueFd data_write(data[1]);
  if (::pipe2(messages, O_CLOEXEC) != 0) {
    *why = std::string("no pipe: ") + std::strerror(errno);
    return false;
  }
  started->messages.Reset(messages[0]);
  fileutil::UniqueFd messages_write(messages[1]);
  process::SpawnRequest spawn = ChildSpawn(request, started->dir.path());
  spawn.stdin_fd = process::kDevNull;
  spawn.stdout_fd = data_write.get();
  spawn.stderr_fd = messages_write.get();
  spawn.cwd = started->dir.path();
  started->child = process::ChildProcess(process::Spawn(spawn));
  if (started->child.running()) return true;
  *why = std::strerror(errno);
  return false;
}

}  // namespace

RenderResult RenderPages(pappl_job_t* job, const RenderRequest& request,
                         const std::function<bool(labelimaging::GrayImage& page)>& take) {
  RenderResult result;
  Started started;
  if (!Start(request, &started, &result.message)) return result;

  labelimaging::PgmPageStream pages;
  labelimaging::PgmPageStream::Result fed = labelimaging::PgmPageStream::Result::kOk;
  Clock::time_point page_start = Clock::now();
  const auto limit = std::chrono::seconds(request.page_seconds);
  bool timed_out = false;
  const process::ReadEnd read = process::ReadWatched(
      {started.data.get(), started.messages.get(), 4096},
      [&](const char* data, size_t size) {
        fed = pages.Feed(data, size, [&](labelimaging::GrayImage& page) {
          const bool taken = take(page);
          // A page's time runs from the end of the one before it.
          page_start = Clock::now();
          return taken;
        });
        return fed == labelimaging::PgmPageStream::Result::kOk;
      },
      [&] {
        timed_out = Clock::now() - page_start > limit;
        return papplJobIsCanceled(job) || timed_out;
      },
      &result.message);
  // Whatever the child (and anything it started) is doing, it is done
  // with once the reading ends early.
  if (read != process::ReadEnd::kEnded) started.child.KillGroup();
  started.data.Reset();
  started.messages.Reset();
  result.status = started.child.Wait();
  result.pages = pages.pages();
  if (papplJobIsCanceled(job)) {
    result.end = RenderEnd::kCanceled;
  } else if (read == process::ReadEnd::kStopped && timed_out) {
    result.end = RenderEnd::kTimedOut;
  } else if (fed == labelimaging::PgmPageStream::Result::kTooLarge) {
    result.end = RenderEnd::kTooLarge;
    result.width_mm = pages.refused_width_mm();
    result.height_mm = pages.refused_height_mm();
  } else if (fed == labelimaging::PgmPageStream::Result::kStopped) {
    result.end = RenderEnd::kRefused;
  } else if (fed == labelimaging::PgmPageStream::Result::kMalformed || !pages.at_page_boundary()) {
    result.end = RenderEnd::kMalformed;
  } else {
    result.end = RenderEnd::kDone;
  }
  return result;
}

}  // namespace printerapp
