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
  const std::string& first_error() const { return first_error_; }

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
  fileutil::UniqueFd page_read(pages[0]), page_write(pages[1]);
  if (::pipe2(errs, O_CLOEXEC) != 0) return result;
  fileutil::UniqueFd err_read(errs[0]), err_write(errs[1]);
  // With a stage: Ghostscript writes into `rendered`, the filter reads it
  // and writes labelfilter's pages into `pages` without blocking.
  const bool staged = static_cast<bool>(request.stage);
  fileutil::UniqueFd gs_out_read, gs_out_write;
  if (staged) {
    if (::pipe2(rendered, O_CLOEXEC | O_NONBLOCK) != 0) return result;
    gs_out_read = fileutil::UniqueFd(rendered[0]);
    gs_out_write = fileutil::UniqueFd(rendered[1]);
    ::fcntl(gs_out_write.get(), F_SETFL, 0);  // Ghostscript writes as usual
    ::fcntl(page_write.get(), F_SETFL, O_NONBLOCK);
  }
  std::string pending;  // labelfilter's input; its first `written` bytes are written
  size_t written = 0;
  bool stage_failed = false;
  const std::vector<std::string> env = {"TMPDIR=" + request.tmp_dir};

  Child filter, gs;
  // Both children start with SIGTERM, SIGCHLD and SIGPIPE at their defaults,
  // whatever this filter set for itself.
  process::SpawnRequest filter_spawn;
  filter_spawn.args = request.filter_args;
  filter_spawn.stdin_fd = page_read.get();
  filter_spawn.env = env;
  filter_spawn.default_signals = true;
  filter.pid = process::Spawn(filter_spawn);
  if (filter.pid < 0) {
    WriteStderr("ERROR: Cannot start " + request.filter_args[0] + ": " + std::strerror(errno) + "\n");
    return result;
  }
  filter.running = true;
  result.filter_pid = filter.pid;
  page_read.Reset();

  const bool bare = request.gs_args[0].find('/') == std::string::npos;
  process::SpawnRequest gs_spawn;
  gs_spawn.args = request.gs_args;
  gs_spawn.search_path = bare;
  gs_spawn.stdin_fd = process::kDevNull;
  gs_spawn.stdout_fd = staged ? gs_out_write.get() : page_write.get();
  gs_spawn.stderr_fd = err_write.get();
  gs_spawn.env = env;
  gs_spawn.default_signals = true;
  gs.pid = process::Spawn(gs_spawn);
  err_write.Reset();
  gs_out_write.Reset();
  if (gs.pid < 0) {
    WriteStderr("ERROR: Cannot start Ghostscript (" + request.gs_args[0] + "): " + std::strerror(errno) + "\n");
    Signal(filter, SIGKILL);
    WaitFor(&filter);
    result.filter_status = filter.status;
    return result;
  }
  gs.running = true;

  MessageRelay relay;
  bool stopping = false, cancelled = false, gs_failed = false, gs_seen = false;
  int quiet_seconds = 0;
  auto stop = [&](bool stop_gs, bool stop_filter) {
    stopping = true;
    if (stop_gs) Signal(gs, SIGTERM);
    if (stop_filter) Signal(filter, SIGTERM);
  };

  // Stage output held back before reading more of Ghostscript's.
  constexpr size_t kPendingLimit = 1 << 20;
  while (gs.running || filter.running || err_read.valid() || gs_out_read.valid()) {
    if (CancelRequested() && !cancelled) {
      cancelled = true;
      stop(true, true);
    }
    pollfd fds[4] = {{WakeFd(), POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLOUT, 0}};
    if (err_read.valid()) fds[1].fd = err_read.get();
    if (gs_out_read.valid() && pending.size() - written < kPendingLimit && !stopping) fds[2].fd = gs_out_read.get();
    if (written < pending.size() && page_write.valid() && !stopping) fds[3].fd = page_write.get();
    const bool children = gs.running || filter.running;
    const int n = ::poll(fds, 4, stopping && children ? 1000 : -1);
    if (n < 0 && errno != EINTR) break;
    if (n == 0 && stopping && ++quiet_seconds >= kStopGraceSeconds) {
      Signal(gs, SIGKILL);
      Signal(filter, SIGKILL);
    }
    if (fds[0].revents != 0) DrainWakeFd();
    if (fds[1].fd >= 0 && fds[1].revents != 0) {
      char buf[4096];
      ssize_t got = ::read(err_read.get(), buf, sizeof buf);
      if (got > 0) {
        relay.Add(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        err_read.Reset();
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      static char buf[1 << 16];
      ssize_t got = ::read(gs_out_read.get(), buf, sizeof buf);
      if (got > 0) {
        if (!request.stage(buf, static_cast<size_t>(got), &pending)) {
          stage_failed = true;
          stop(true, true);
        }
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        gs_out_read.Reset();
      }
    }
    if (fds[3].fd >= 0 && fds[3].revents != 0) {
      ssize_t put = ::write(page_write.get(), pending.data() + written, pending.size() - written);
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
        page_write.Reset();
      }
    }
    if (stopping && gs_out_read.valid()) gs_out_read.Reset();
    Reap(&gs);
    Reap(&filter);

    if (!gs.running && !gs_seen) {
      gs_seen = true;
      if (gs.status != 0 && !stopping) {
        gs_failed = true;
        stop(false, true);
      }
    }
    // The pages are complete and handed on: labelfilter may deliver.
    if (gs_seen && !gs_failed && !stopping && !gs_out_read.valid() && pending.empty()) page_write.Reset();
    if (!filter.running && gs.running && !stopping) stop(true, false);  // labelfilter gave up
    if (!gs.running && !filter.running && !err_read.valid() && !gs_out_read.valid()) break;
    if (!gs.running && !filter.running && stopping) break;
  }
  page_write.Reset();
  WaitFor(&gs);
  WaitFor(&filter);
  relay.Flush();

  result.gs_status = gs.status;
  result.filter_status = filter.status;
  result.gs_error = relay.first_error();
  if (cancelled) {
    result.outcome = PipelineOutcome::kCancelled;
  } else if (stage_failed) {
    result.outcome = PipelineOutcome::kStageFailed;
  } else if (gs_failed) {
    result.outcome = PipelineOutcome::kGsFailed;
  } else if (filter.status != 0) {
    result.outcome = PipelineOutcome::kFilterFailed;
  } else {
    result.outcome = PipelineOutcome::kOk;
  }
  return result;
}

}  // namespace cupsfilter
