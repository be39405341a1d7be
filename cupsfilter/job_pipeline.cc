// Running Ghostscript and labelfilter together and watching them.
#include "cupsfilter/job_pipeline.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/child_process.h"
#include "common/file_util.h"
#include "cupsfilter/cancel_signal.h"

namespace cupsfilter {
namespace {

// Seconds a stopped helper gets to end after SIGTERM before SIGKILL.
constexpr int kStopGraceSeconds = 5;

struct Child {
  pid_t pid = -1;
  bool running = false;
  int status = -1;
};

void Reap(Child* c) {
  if (!c->running) return;
  int st = 0;
  pid_t r = ::waitpid(c->pid, &st, WNOHANG);
  if (r != c->pid) return;
  c->running = false;
  c->status = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
}

void Signal(const Child& c, int sig) {
  if (c.running) ::kill(c.pid, sig);
}

void WaitFor(Child* c) {
  if (!c->running) return;
  int st = 0;
  while (::waitpid(c->pid, &st, 0) < 0 && errno == EINTR) {
  }
  c->running = false;
  c->status = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
}

void WriteStderr(const std::string& text) {
  // A lost message must not stop the job.
  [[maybe_unused]] bool ok = fileutil::WriteAll(2, text);
}

// Passes Ghostscript's messages on line by line as debug lines.
class MessageRelay {
 public:
  void Add(const char* data, size_t size) {
    pending_.append(data, size);
    size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      Line(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
    if (pending_.size() > 4096) Flush();
  }
  void Flush() {
    if (!pending_.empty()) Line(pending_);
    pending_.clear();
  }
  const std::string& firstError() const { return first_error_; }

 private:
  void Line(const std::string& line) {
    WriteStderr("DEBUG: gs: " + line + "\n");
    if (first_error_.empty()) first_error_ = GsErrorText(line);
  }
  std::string pending_;
  std::string first_error_;
};

}  // namespace

std::string GsErrorText(const std::string& line) {
  if (line.find("Error") == std::string::npos) return {};
  size_t start = line.find_first_not_of(" \t*");
  if (start == std::string::npos) return {};
  std::string text = line.substr(start);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

PipelineResult RunPipeline(const PipelineRequest& request) {
  PipelineResult result;
  int pages[2], errs[2], rendered[2];
  if (::pipe2(pages, O_CLOEXEC) != 0) return result;
  fileutil::UniqueFd pageRead(pages[0]), pageWrite(pages[1]);
  if (::pipe2(errs, O_CLOEXEC) != 0) return result;
  fileutil::UniqueFd errRead(errs[0]), errWrite(errs[1]);
  // With a stage: Ghostscript writes into `rendered`, the filter reads it
  // and writes labelfilter's pages into `pages` without blocking.
  const bool staged = static_cast<bool>(request.stage);
  fileutil::UniqueFd gsOutRead, gsOutWrite;
  if (staged) {
    if (::pipe2(rendered, O_CLOEXEC | O_NONBLOCK) != 0) return result;
    gsOutRead = fileutil::UniqueFd(rendered[0]);
    gsOutWrite = fileutil::UniqueFd(rendered[1]);
    ::fcntl(gsOutWrite.get(), F_SETFL, 0);  // Ghostscript writes as usual
    ::fcntl(pageWrite.get(), F_SETFL, O_NONBLOCK);
  }
  std::string pending;  // labelfilter's input; its first `written` bytes are written
  size_t written = 0;
  bool stageFailed = false;
  const std::vector<std::string> env = {"TMPDIR=" + request.tmpDir};

  Child filter, gs;
  // Both children start with SIGTERM, SIGCHLD and SIGPIPE at their defaults,
  // whatever this filter set for itself.
  process::SpawnRequest filterSpawn;
  filterSpawn.args = request.filterArgs;
  filterSpawn.stdinFd = pageRead.get();
  filterSpawn.env = env;
  filterSpawn.defaultSignals = true;
  filter.pid = process::Spawn(filterSpawn);
  if (filter.pid < 0) {
    WriteStderr("ERROR: Cannot start " + request.filterArgs[0] + ": " + std::strerror(errno) + "\n");
    return result;
  }
  filter.running = true;
  result.filterPid = filter.pid;
  pageRead.Reset();

  const bool bare = request.gsArgs[0].find('/') == std::string::npos;
  process::SpawnRequest gsSpawn;
  gsSpawn.args = request.gsArgs;
  gsSpawn.searchPath = bare;
  gsSpawn.stdinFd = process::kDevNull;
  gsSpawn.stdoutFd = staged ? gsOutWrite.get() : pageWrite.get();
  gsSpawn.stderrFd = errWrite.get();
  gsSpawn.env = env;
  gsSpawn.defaultSignals = true;
  gs.pid = process::Spawn(gsSpawn);
  errWrite.Reset();
  gsOutWrite.Reset();
  if (gs.pid < 0) {
    WriteStderr("ERROR: Cannot start Ghostscript (" + request.gsArgs[0] + "): " + std::strerror(errno) + "\n");
    Signal(filter, SIGKILL);
    WaitFor(&filter);
    result.filterStatus = filter.status;
    return result;
  }
  gs.running = true;

  MessageRelay relay;
  bool stopping = false, cancelled = false, gsFailed = false, gsSeen = false;
  int quietSeconds = 0;
  auto stop = [&](bool stopGs, bool stopFilter) {
    stopping = true;
    if (stopGs) Signal(gs, SIGTERM);
    if (stopFilter) Signal(filter, SIGTERM);
  };

  // Stage output held back before reading more of Ghostscript's.
  constexpr size_t kPendingLimit = 1 << 20;
  while (gs.running || filter.running || errRead.valid() || gsOutRead.valid()) {
    if (CancelRequested() && !cancelled) {
      cancelled = true;
      stop(true, true);
    }
    pollfd fds[4] = {{WakeFd(), POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLOUT, 0}};
    if (errRead.valid()) fds[1].fd = errRead.get();
    if (gsOutRead.valid() && pending.size() - written < kPendingLimit && !stopping) fds[2].fd = gsOutRead.get();
    if (written < pending.size() && pageWrite.valid() && !stopping) fds[3].fd = pageWrite.get();
    const bool children = gs.running || filter.running;
    const int n = ::poll(fds, 4, stopping && children ? 1000 : -1);
    if (n < 0 && errno != EINTR) break;
    if (n == 0 && stopping && ++quietSeconds >= kStopGraceSeconds) {
      Signal(gs, SIGKILL);
      Signal(filter, SIGKILL);
    }
    if (fds[0].revents != 0) DrainWakeFd();
    if (fds[1].fd >= 0 && fds[1].revents != 0) {
      char buf[4096];
      ssize_t got = ::read(errRead.get(), buf, sizeof buf);
      if (got > 0) {
        relay.Add(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        errRead.Reset();
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      static char buf[1 << 16];
      ssize_t got = ::read(gsOutRead.get(), buf, sizeof buf);
      if (got > 0) {
        if (!request.stage(buf, static_cast<size_t>(got), &pending)) {
          stageFailed = true;
          stop(true, true);
        }
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        gsOutRead.Reset();
      }
    }
    if (fds[3].fd >= 0 && fds[3].revents != 0) {
      ssize_t put = ::write(pageWrite.get(), pending.data() + written, pending.size() - written);
      if (put > 0) {
        written += static_cast<size_t>(put);
        if (written == pending.size()) {
          pending.clear();
          written = 0;
        } else if (written > (1 << 20)) {
          pending.erase(0, written);  // now and then, not for every write
          written = 0;
        }
      } else if (put < 0 && errno != EINTR && errno != EAGAIN) {
        pending.clear();  // labelfilter is gone; its status tells
        written = 0;
        pageWrite.Reset();
      }
    }
    if (stopping && gsOutRead.valid()) gsOutRead.Reset();
    Reap(&gs);
    Reap(&filter);

    if (!gs.running && !gsSeen) {
      gsSeen = true;
      if (gs.status != 0 && !stopping) {
        gsFailed = true;
        stop(false, true);
      }
    }
    // The pages are complete and handed on: labelfilter may deliver.
    if (gsSeen && !gsFailed && !stopping && !gsOutRead.valid() && pending.empty()) pageWrite.Reset();
    if (!filter.running && gs.running && !stopping) stop(true, false);  // labelfilter gave up
    if (!gs.running && !filter.running && !errRead.valid() && !gsOutRead.valid()) break;
    if (!gs.running && !filter.running && stopping) break;
  }
  pageWrite.Reset();
  WaitFor(&gs);
  WaitFor(&filter);
  relay.Flush();

  result.gsStatus = gs.status;
  result.filterStatus = filter.status;
  result.gsError = relay.firstError();
  if (cancelled) {
    result.outcome = PIPELINE_CANCELLED;
  } else if (stageFailed) {
    result.outcome = PIPELINE_STAGE_FAILED;
  } else if (gsFailed) {
    result.outcome = PIPELINE_GS_FAILED;
  } else if (filter.status != 0) {
    result.outcome = PIPELINE_FILTER_FAILED;
  } else {
    result.outcome = PIPELINE_OK;
  }
  return result;
}

}  // namespace cupsfilter
