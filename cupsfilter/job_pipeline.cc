// Running Ghostscript and labelfilter together and watching them.
#include "cupsfilter/job_pipeline.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "common/child_process.h"
#include "common/file_util.h"
#include "common/gs_command.h"
#include "cupsfilter/cancel_signal.h"

namespace cupsfilter {
namespace {

// Seconds a stopped helper gets to end after SIGTERM before SIGKILL.
constexpr int kStopGraceSeconds = 5;

struct Child {
  pid_t pid = -1;
  bool running = false;
  int status = -1;
  bool group = false;  // it leads a process group: signals go to the group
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
  if (c.running) ::kill(c.group ? -c.pid : c.pid, sig);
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

// Passes the renderer's messages on line by line as debug lines.
class MessageRelay {
 public:
  explicit MessageRelay(std::string prefix) : prefix_(std::move(prefix)) {}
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
    WriteStderr(prefix_ + line + "\n");
    if (first_error_.empty()) first_error_ = GsErrorText(line);
  }
  std::string prefix_;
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

namespace {

// Stage output held back before reading more of Ghostscript's.
constexpr size_t kPendingLimit = 1 << 20;

// One run of the pipeline: its pipes, its two children, the pages on their
// way to labelfilter and, once it is stopping, why. Start, then Run, then
// Finish.
class Pipeline {
 public:
  explicit Pipeline(const PipelineRequest& request)
      : request_(request),
        staged_(static_cast<bool>(request.stage)),
        relay_(request.render ? "DEBUG: poppler: " : "DEBUG: gs: ") {}

  // Makes the pipes and starts both children. False when that failed (a
  // child that could not start is reported); the result then says what ran.
  bool Start(PipelineResult* result);
  bool StartRenderer();
  // Moves the messages and pages and watches the children until both ended.
  void Run();
  // Waits for both children and fills in how the run ended.
  void Finish(PipelineResult* result);

 private:
  // Why the children are being stopped. A cancellation overrides any other
  // reason; the others only arise while nothing is being stopped yet.
  enum class StopReason { kNone, kCancelled, kStageFailed, kGsFailed, kFilterGaveUp, kTimedOut };

  bool stopping() const { return stop_reason_ != StopReason::kNone; }
  void Stop(StopReason reason, bool stop_gs, bool stop_filter);
  bool MakePipes();
  void ReadMessages();
  void ReadRendered();
  void WritePages();
  // What follows from a child's end: a failed rendering stops labelfilter,
  // a labelfilter that gave up stops Ghostscript, complete pages close
  // labelfilter's input.
  void FollowChildren();
  bool Done() const;

  const PipelineRequest& request_;
  const bool staged_;
  MessageRelay relay_;
  // labelfilter's input; with a stage, Ghostscript writes into `rendered`,
  // the filter reads it and writes labelfilter's pages without blocking.
  fileutil::UniqueFd page_read_, page_write_, err_read_, err_write_, gs_out_read_, gs_out_write_;
  std::string pending_;  // labelfilter's input; its first `written_` bytes are written
  size_t written_ = 0;
  Child filter_, gs_;
  StopReason stop_reason_ = StopReason::kNone;
  bool gs_end_seen_ = false;
  int quiet_seconds_ = 0;
  // The page time limit: when the pages read last changed.
  int pages_seen_ = 0;
  std::chrono::steady_clock::time_point page_start_ = std::chrono::steady_clock::now();
  void WatchPageTime();
};

void Pipeline::WatchPageTime() {
  if (request_.page_seconds <= 0 || !request_.pages_read || stopping() || !gs_.running) return;
  const auto now = std::chrono::steady_clock::now();
  const int pages = request_.pages_read();
  if (pages != pages_seen_) {
    pages_seen_ = pages;
    page_start_ = now;
  } else if (now - page_start_ > std::chrono::seconds(request_.page_seconds)) {
    Stop(StopReason::kTimedOut, true, true);
  }
}

bool Pipeline::MakePipes() {
  int pages[2], errs[2], rendered[2];
  if (::pipe2(pages, O_CLOEXEC) != 0) return false;
  page_read_.Reset(pages[0]);
  page_write_.Reset(pages[1]);
  if (::pipe2(errs, O_CLOEXEC) != 0) return false;
  err_read_.Reset(errs[0]);
  err_write_.Reset(errs[1]);
  if (staged_) {
    if (::pipe2(rendered, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    gs_out_read_.Reset(rendered[0]);
    gs_out_write_.Reset(rendered[1]);
    ::fcntl(gs_out_write_.get(), F_SETFL, 0);  // Ghostscript writes as usual
    ::fcntl(page_write_.get(), F_SETFL, O_NONBLOCK);
  }
  return true;
}

bool Pipeline::StartRenderer() {
  const int render_out = staged_ ? gs_out_write_.get() : page_write_.get();
  if (request_.render) {
    gs_.pid = process::ForkAndRun(request_.render, process::kDevNull, render_out, err_write_.get(),
                                  {.own_process_group = true, .die_with_parent = true});
  } else {
    process::SpawnRequest gs_spawn = process::GhostscriptSpawn(request_.gs_args, request_.render_dir);
    gs_spawn.stdin_fd = process::kDevNull;
    gs_spawn.stdout_fd = render_out;
    gs_spawn.stderr_fd = err_write_.get();
    gs_.pid = process::Spawn(gs_spawn);
  }
  gs_.group = true;
  err_write_.Reset();
  gs_out_write_.Reset();
  if (gs_.pid < 0) {
    WriteStderr(request_.render ? "ERROR: Cannot start the page renderer: " + std::string(std::strerror(errno)) + "\n"
                                : "ERROR: Cannot start Ghostscript (" + request_.gs_args[0] +
                                      "): " + std::strerror(errno) + "\n");
    return false;
  }
  gs_.running = true;
  return true;
}

// The renderer starts first: it draws the first page while labelfilter is
// being started (whose start the filter waits for).
bool Pipeline::Start(PipelineResult* result) {
  if (!MakePipes() || !StartRenderer()) return false;
  // Both children start with SIGTERM, SIGCHLD and SIGPIPE at their defaults,
  // whatever this filter set for itself.
  process::SpawnRequest filter_spawn;
  filter_spawn.args = request_.filter_args;
  filter_spawn.stdin_fd = page_read_.get();
  filter_spawn.env = {"TMPDIR=" + request_.tmp_dir};
  filter_spawn.default_signals = true;
  filter_spawn.bounds.die_with_parent = true;
  filter_.pid = process::Spawn(filter_spawn);
  page_read_.Reset();
  if (filter_.pid < 0) {
    WriteStderr("ERROR: Cannot start " + request_.filter_args[0] + ": " + std::strerror(errno) + "\n");
    Signal(gs_, SIGKILL);
    WaitFor(&gs_);
    result->gs_status = gs_.status;
    return false;
  }
  filter_.running = true;
  result->filter_pid = filter_.pid;
  return true;
}

void Pipeline::Stop(StopReason reason, bool stop_gs, bool stop_filter) {
  stop_reason_ = reason;
  if (stop_gs) Signal(gs_, SIGTERM);
  if (stop_filter) Signal(filter_, SIGTERM);
}

void Pipeline::ReadMessages() {
  char buf[4096];
  ssize_t got = ::read(err_read_.get(), buf, sizeof buf);
  if (got > 0) {
    relay_.Add(buf, static_cast<size_t>(got));
  } else if (got == 0 || errno != EINTR) {
    err_read_.Reset();
  }
}

void Pipeline::ReadRendered() {
  static char buf[1 << 16];
  ssize_t got = ::read(gs_out_read_.get(), buf, sizeof buf);
  if (got > 0) {
    if (!request_.stage(buf, static_cast<size_t>(got), &pending_)) Stop(StopReason::kStageFailed, true, true);
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    gs_out_read_.Reset();
  }
}

void Pipeline::WritePages() {
  ssize_t put = ::write(page_write_.get(), pending_.data() + written_, pending_.size() - written_);
  if (put > 0) {
    written_ += static_cast<size_t>(put);
    if (written_ == pending_.size()) {
      pending_.clear();
      written_ = 0;
    } else if (written_ > (1 << 20)) {
      pending_.erase(0, written_);  // now and then, not for every write
      written_ = 0;
    }
  } else if (put < 0 && errno != EINTR && errno != EAGAIN) {
    pending_.clear();  // labelfilter is gone; its status tells
    written_ = 0;
    page_write_.Reset();
  }
}

void Pipeline::FollowChildren() {
  if (!gs_.running && !gs_end_seen_) {
    gs_end_seen_ = true;
    if (gs_.status != 0 && !stopping()) Stop(StopReason::kGsFailed, false, true);
  }
  // The pages are complete and handed on: labelfilter may deliver.
  if (gs_end_seen_ && !stopping() && !gs_out_read_.valid() && pending_.empty()) page_write_.Reset();
  if (!filter_.running && gs_.running && !stopping()) Stop(StopReason::kFilterGaveUp, true, false);
}

bool Pipeline::Done() const {
  if (gs_.running || filter_.running) return false;
  return stopping() || (!err_read_.valid() && !gs_out_read_.valid());
}

void Pipeline::Run() {
  while (gs_.running || filter_.running || err_read_.valid() || gs_out_read_.valid()) {
    if (CancelRequested() && stop_reason_ != StopReason::kCancelled) Stop(StopReason::kCancelled, true, true);
    pollfd fds[4] = {{WakeFd(), POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLOUT, 0}};
    if (err_read_.valid()) fds[1].fd = err_read_.get();
    if (gs_out_read_.valid() && pending_.size() - written_ < kPendingLimit && !stopping()) {
      fds[2].fd = gs_out_read_.get();
    }
    if (written_ < pending_.size() && page_write_.valid() && !stopping()) fds[3].fd = page_write_.get();
    const bool children = gs_.running || filter_.running;
    const bool timed = request_.page_seconds > 0 && gs_.running;
    const int n = ::poll(fds, 4, (stopping() && children) || timed ? 1000 : -1);
    if (n < 0 && errno != EINTR) break;
    if (n == 0 && stopping() && ++quiet_seconds_ >= kStopGraceSeconds) {
      Signal(gs_, SIGKILL);
      Signal(filter_, SIGKILL);
    }
    if (fds[0].revents != 0) DrainWakeFd();
    if (fds[1].fd >= 0 && fds[1].revents != 0) ReadMessages();
    if (fds[2].fd >= 0 && fds[2].revents != 0) ReadRendered();
    if (fds[3].fd >= 0 && fds[3].revents != 0) WritePages();
    if (stopping() && gs_out_read_.valid()) gs_out_read_.Reset();
    Reap(&gs_);
    Reap(&filter_);
    WatchPageTime();
    FollowChildren();
    if (Done()) break;
  }
}

void Pipeline::Finish(PipelineResult* result) {
  page_write_.Reset();
  WaitFor(&gs_);
  WaitFor(&filter_);
  relay_.Flush();

  result->gs_status = gs_.status;
  result->filter_status = filter_.status;
  result->gs_error = relay_.first_error();
  switch (stop_reason_) {
    case StopReason::kCancelled:
      result->outcome = PipelineOutcome::kCancelled;
      break;
    case StopReason::kStageFailed:
      result->outcome = PipelineOutcome::kStageFailed;
      break;
    case StopReason::kGsFailed:
      result->outcome = PipelineOutcome::kGsFailed;
      break;
    case StopReason::kTimedOut:
      result->outcome = PipelineOutcome::kTimedOut;
      break;
    case StopReason::kNone:
    case StopReason::kFilterGaveUp:
      result->outcome = filter_.status != 0 ? PipelineOutcome::kFilterFailed : PipelineOutcome::kOk;
      break;
  }
}

}  // namespace

PipelineResult RunPipeline(const PipelineRequest& request) {
  PipelineResult result;
  Pipeline pipeline(request);
  if (!pipeline.Start(&result)) return result;
  pipeline.Run();
  pipeline.Finish(&result);
  return result;
}

}  // namespace cupsfilter
