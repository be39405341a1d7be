// Starting a program with an argument vector (never through a shell), with
// chosen standard descriptors and environment, and waiting for it. Every
// program of the driver set and every test kit starts its children here.
// A child that runs a document from outside (Ghostscript, the PDF drawing)
// is bounded: a process group of its own that a cancel kills whole, death
// with its parent, and only the environment it is given.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace process {

// Standard descriptor choices besides a descriptor of ours.
inline constexpr int kInherit = -1;  // the child shares ours
inline constexpr int kDevNull = -2;  // the child gets /dev/null

struct SpawnRequest {
  // The program: a path, or with search_path a name looked up on PATH; empty
  // means args[0], which is otherwise only the name the program is shown.
  std::string program;
  std::vector<std::string> args;
  bool search_path = false;
  int stdin_fd = kInherit;
  int stdout_fd = kInherit;
  int stderr_fd = kInherit;
  // "NAME=value" replaces or adds a variable of ours; "NAME" alone removes it.
  std::vector<std::string> env;
  std::string cwd;  // empty: ours
  // SIGTERM, SIGCHLD and SIGPIPE at their defaults and no signal blocked,
  // whatever the parent set for itself.
  bool default_signals = false;
  // Only the settings of `env` that have a value, nothing of ours: a
  // child that reads documents from outside learns nothing it need not.
  bool clean_env = false;
  // How far the child reaches (see ChildBounds).
  struct ChildBounds {
    // It leads a process group of its own (the group's id is its process
    // id): KillGroup() ends it and whatever it started.
    bool own_process_group = false;
    // It is killed (SIGKILL) when the thread that started it ends, the
    // whole program included, however that ends: no child outlives it.
    bool die_with_parent = false;
  } bounds;
};
using ChildBounds = SpawnRequest::ChildBounds;

// Starts the program. Gives its process id, or -1 with errno set.
[[nodiscard]] pid_t Spawn(const SpawnRequest& request);

// Runs `body` in a forked copy of this process, with the chosen standard
// descriptors and SIGTERM, SIGCHLD and SIGPIPE at their defaults; what it
// gives is the copy's exit status. Only for a program with one thread: the
// copy must find no lock held. Gives the copy's process id, or -1 with errno
// set.
[[nodiscard]] pid_t ForkAndRun(const std::function<int()>& body, int stdin_fd, int stdout_fd, int stderr_fd,
                               ChildBounds bounds = {});

// Kills (SIGKILL) the process group that child `pid` leads, the child
// included; nothing when pid is not positive.
void KillGroup(pid_t pid);

// How a waited-for child ended: its exit status, or one of these.
inline constexpr int kNotRun = -1;  // not started, or could not be waited for (errno says why)
inline constexpr int kKilled = -2;  // a signal ended it

// Waits for the child (repeating an interrupted wait) and gives how it ended;
// *signal, when given, receives the signal that ended it (0 for none).
[[nodiscard]] int WaitFor(pid_t pid, int* signal = nullptr);

// Starts the program and waits for it. Our standard output is flushed
// first, so that the child's output follows ours in order.
[[nodiscard]] int RunAndWait(const SpawnRequest& request);

// Owns a started child: the child is killed and reaped if nobody waited for
// it, so no path leaves one running.
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits and gives how the child ended; the object then owns nothing.
  [[nodiscard]] int Wait();
  // Sends a signal to a child not yet waited for.
  void Signal(int signal) const;
  // Kills the group the child leads (started with own_process_group).
  void KillGroup() const;

 private:
  pid_t pid_ = -1;
};

}  // namespace process
