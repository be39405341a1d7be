// Pipelines of programs with wall time and peak memory per stage.
#include "bench/pipeline.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/file_util.h"

namespace labelbench {
namespace {

// Waits for one child, repeating when interrupted.
bool WaitChild(pid_t pid, StageUsage* result) {
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t r = ::wait4(pid, &status, 0, &usage);
    if (r == pid) break;
    // A signal can interrupt the wait while the child still runs, so only other errors give up;
    // result then keeps its defaults.
    if (r < 0 && errno == EINTR) continue;
    return false;
  }
  // Exit code 3 gives 3, death by signal 9 gives -9, so any value but 0 is a failure.
  result->status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  result->max_rss_kb = usage.ru_maxrss;
  result->cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return true;
}

}  // namespace

PipelineRun RunPipeline(const std::vector<Command>& stages, const std::string& input_path,
                        const std::string& output_path, const std::string& error_path) {
  PipelineRun run;
  if (stages.empty()) {
    run.error = "empty pipeline";
    return run;
  }
  // Argument vectors are built before any fork: the child only execs.
  std::vector<std::vector<char*>> argvs;
  for (const Command& cmd : stages) {
    std::vector<char*> argv;
    // The pointers lead into the strings of stages, which outlive every fork here; execv does not
    // change them.
    for (const std::string& word : cmd) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    argvs.push_back(std::move(argv));
  }

  fileutil::UniqueFd in(::open(input_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) {
    run.error = "cannot open " + input_path + ": " + std::strerror(errno);
    return run;
  }
  fileutil::UniqueFd out(::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!out.valid()) {
    run.error = "cannot open " + output_path + ": " + std::strerror(errno);
    return run;
  }
  fileutil::UniqueFd err(::open(error_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!err.valid()) {
    run.error = "cannot open " + error_path + ": " + std::strerror(errno);
    return run;
  }

  const auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> pids;
  // From here next_in owns the standard input of the stage about to start: the input file first,
  // then the read end of the previous pipe.
  fileutil::UniqueFd next_in(in.Release());
  for (size_t i = 0; i < stages.size(); ++i) {
    fileutil::UniqueFd stage_out;
    fileutil::UniqueFd pipe_read;
    if (i + 1 < stages.size()) {
      int fds[2];
      // Close-on-exec keeps stray pipe ends out of the other programs. A write end left open
      // anywhere would keep a reader from seeing end of file.
      if (::pipe2(fds, O_CLOEXEC) != 0) {
        run.error = std::string("pipe: ") + std::strerror(errno);
        break;
      }
      pipe_read.Reset(fds[0]);
      stage_out.Reset(fds[1]);
    } else {
      stage_out.Reset(out.Release());
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
      run.error = std::string("fork: ") + std::strerror(errno);
      break;
    }
    if (pid == 0) {
      // dup2 clears close-on-exec on descriptors 0 to 2, so just these survive the exec. _exit
      // leaves the stdio buffers copied from the parent unflushed.
      if (::dup2(next_in.get(), 0) < 0 || ::dup2(stage_out.get(), 1) < 0 || ::dup2(err.get(), 2) < 0) ::_exit(126);
      ::execv(argvs[i][0], argvs[i].data());
      ::_exit(127);
    }
    pids.push_back(pid);
    next_in = std::move(pipe_read);
  }
  // After a failed start this may be the read end of the last started stage's pipe. Dropping it
  // lets that stage fail on writing instead of blocking the wait below.
  next_in.Reset();

  run.stages.resize(pids.size());
  bool waited = true;
  // WaitChild stands before && so that it runs for every child, even after one wait has failed.
  for (size_t i = 0; i < pids.size(); ++i) waited = WaitChild(pids[i], &run.stages[i]) && waited;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!run.error.empty()) return run;
  if (!waited) {
    run.error = "lost a child process";
    return run;
  }
  // Reports the first failure in pipeline order, which need not be the cause: when a later stage
  // quits early, the one feeding it may die of SIGPIPE and be named with -13.
  for (size_t i = 0; i < run.stages.size(); ++i) {
    if (run.stages[i].status != 0) {
      run.error = stages[i][0] + " ended with status " + std::to_string(run.stages[i].status);
      return run;
    }
  }
  run.ok = true;
  return run;
}

}  // namespace labelbench
