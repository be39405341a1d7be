// Job files, background programs, canaries and directory listings for the
// hostile input, fault and load tests.
#include "fuzz/hostile_kit.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/spool_names.h"
#include "fixed_paths.h"
#include "tests/testutil.h"

namespace hostile {

std::string RcText(const std::map<std::string, std::string>& overrides) {
  std::map<std::string, std::string> v = {
      {"Collate", "OFF"},      {"Copies", "1"},      {"Chain", "OFF"},     {"Brightness", "0"},
      {"Contrast", "0"},       {"Halftone", "Binary"}, {"NoCut", "ON"},    {"TrimTape", "OFF"},
      {"AutoTypeCut", "OFF"},  {"Mirror", "OFF"},    {"Resolution", "180"}, {"Margin", "0"},
      {"Media", "tzS12mm"}};
  for (const auto& [k, value] : overrides) v[k] = value;
  // The lines follow this list; iterating over the map would give them in alphabetical order
  // instead.
  static const char* const kOrder[] = {"Collate", "Copies",      "Chain",  "Brightness", "Contrast",
                                       "Halftone", "NoCut",      "TrimTape", "AutoTypeCut", "Mirror",
                                       "Resolution", "Margin",   "Media"};
  std::string text = "[lw4100dx]\n";
  for (const char* key : kOrder) text += std::string(key) + "=" + v[key] + "\n";
  return text;
}

std::string PaperInfText(int width, int height) {
  return "tzS6mm:\t32\t300\ntzS9mm:\t50\t300\ntzS12mm:\t" + std::to_string(width) + "\t" + std::to_string(height) +
         "\ntzS18mm:\t112\t300\ntzS24mm:\t128\t300\n";
}

std::string PpmPage(int width, int height, unsigned seed) {
  std::string page = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  page.reserve(page.size() + 3u * width * height);
  // A linear congruential generator in wrapping unsigned arithmetic: the same seed and size give
  // the same page on every run, so outputs can be compared.
  unsigned x = seed * 2654435761u + 1;
  // A fifth of the height stays white at each end: with height 300, rows 0 to 59 and 240 to 299
  // are blank and only rows 60 to 239 can carry ink.
  const int blank = height / 5;
  for (int y = 0; y < height; ++y) {
    for (int j = 0; j < width; ++j) {
      x = x * 1103515245u + 12345u;
      const bool inked = y >= blank && y < height - blank && ((x >> 16) % 3 == 0 || (j + y + seed) % 17 == 0);
      // The mask keeps inked values within 0 to 127, well away from the white 255; the one value
      // is written three times, so the pixels are grey.
      const char v = inked ? static_cast<char>((x >> 8) & 0x7F) : '\xFF';
      page.append(3, v);
    }
  }
  return page;
}

Started Start(const std::string& program, const std::vector<std::string>& argv, const std::string& stdin_path,
              const std::string& out_path, const std::string& err_path, const std::vector<std::string>& env) {
  Started s;
  s.out_path = out_path;
  s.err_path = err_path;
  s.pid = ::fork();
  // Taken by the parent and also after a failed fork, where pid is -1. Everything below runs in
  // the child, which leaves only through exec or _exit: 126 when its setup fails, 127 when the
  // program cannot be executed.
  if (s.pid != 0) return s;
  const int in = ::open(stdin_path.empty() ? "/dev/null" : stdin_path.c_str(), O_RDONLY);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
  for (const std::string& kv : env) {
    // "NAME=value" sets a variable, while a bare "NAME" removes it from the child's environment.
    // The split is at the first '=', so the value may contain more of them.
    const size_t eq = kv.find('=');
    if (eq == std::string::npos) {
      ::unsetenv(kv.c_str());
    } else {
      ::setenv(kv.substr(0, eq).c_str(), kv.c_str() + eq + 1, 1);
    }
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(program.c_str(), args.data());
  ::_exit(127);
}

namespace {

// Reads until every writing end of the pipe is closed, retrying after an interrupting signal, and
// then closes fd itself; the caller must not use it again.
std::string Drain(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return text;
}

}  // namespace

LimitedRun RunOnFullDisk(const std::string& program, const std::vector<std::string>& argv,
                         const std::vector<std::string>& env) {
  LimitedRun run;
  int out[2], err[2];
  // If a pipe cannot be made, the result keeps its initial status of -1.
  if (::pipe(out) != 0 || ::pipe(err) != 0) return run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(126);
    ::close(out[0]);
    ::close(err[0]);
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0) ::_exit(126);
    for (const std::string& kv : env) {
      const size_t eq = kv.find('=');
      if (eq != std::string::npos) ::setenv(kv.substr(0, eq).c_str(), kv.c_str() + eq + 1, 1);
    }
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit and the ignored signal both survive exec, so they bind the program itself. They
    // are set last, once the child's own descriptors are in place.
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(program.c_str(), args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent has closed its copies of the writing ends; otherwise these reads would never see
  // the end. Standard error is read only after standard output has ended, so until then it has
  // just the pipe's buffer to fill.
  run.out = Drain(out[0]);
  run.err = Drain(err[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit code stays as it is, and a death by signal becomes negative: exit 3 gives 3, SIGABRT
  // (6) gives -6.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return run;
}

Started StartPiped(const std::string& program, const std::vector<std::string>& argv, int* input_fd,
                   const std::string& out_path, const std::string& err_path, const std::vector<std::string>& env) {
  int fds[2] = {-1, -1};
  *input_fd = -1;
  // Both ends close at exec: the program keeps only its standard input, so
  // it sees the end of input when the caller closes the writing end.
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  // Start opens this path in the child, where /proc/self names the child and its inherited copy of
  // the reading end. The parent can therefore close its own copy as soon as Start returns, without
  // waiting for the child to get that far.
  const std::string path = "/proc/self/fd/" + std::to_string(fds[0]);
  Started s = Start(program, argv, path, out_path, err_path, env);
  ::close(fds[0]);
  *input_fd = fds[1];
  return s;
}

int Wait(pid_t pid, int grace_seconds, bool* stuck) {
  *stuck = false;
  // The steady clock keeps the grace period independent of changes to the wall clock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(grace_seconds);
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    // -1000 lies outside both the exit codes (0 to 255) and the negated signal numbers, so a
    // failed waitpid cannot be taken for a result.
    if (r < 0 && errno != EINTR) return -1000;
    // *stuck also makes sure the kill is sent only once. The loop then goes on until the killed
    // child is reaped, which normally gives -9 and leaves no zombie.
    if (std::chrono::steady_clock::now() > deadline && !*stuck) {
      *stuck = true;
      ::kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool CanChown() { return ::geteuid() == 0; }

Canary::Canary(std::string path, std::string content, bool other_owner)
    : path_(std::move(path)), content_(std::move(content)) {
  ::unlink(path_.c_str());
  // Uses the members, because the parameters have been moved from. The unlink before it makes this
  // a new file instead of writing through a link or into a leftover at that path.
  testutil::WriteFile(path_, content_);
  ::chmod(path_.c_str(), 0644);
  if (other_owner && CanChown()) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody != nullptr && ::chown(path_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
      ADD_FAILURE() << "chown " << path_ << ": " << std::strerror(errno);
    }
  }
  struct stat st {};
  ::stat(path_.c_str(), &st);
  // Owner and mode are read back from the file, so the later comparison holds whether or not the
  // file was given away.
  uid_ = st.st_uid;
  mode_ = st.st_mode;
}

std::string Canary::Changes() const {
  struct stat st {};
  // lstat does not follow links: a symbolic link put in the canary's place shows up as a changed
  // mode, since st_mode includes the file type.
  if (::lstat(path_.c_str(), &st) != 0) return "canary " + path_ + " is gone";
  std::string changes;
  if (st.st_uid != uid_) changes += "owner changed; ";
  if (st.st_mode != mode_) changes += "mode changed; ";
  if (testutil::ReadFile(path_) != content_) changes += "content changed; ";
  return changes;
}

std::string Canary::ChangesBesidesAppending() const {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) return "canary " + path_ + " is gone";
  std::string changes;
  if (st.st_uid != uid_) changes += "owner changed; ";
  if (st.st_mode != mode_) changes += "mode changed; ";
  // Compares only the first content_.size() bytes. For the content "abc", a file holding "abcd"
  // passes, while "ab" or "xabc" counts as changed.
  if (testutil::ReadFile(path_).compare(0, content_.size(), content_) != 0) changes += "content changed; ";
  return changes;
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives an empty list, just like an empty one.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  // readdir promises no order; sorting lets callers compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> SpoolEntries() {
  std::vector<std::string> spool;
  for (const std::string& name : ListDir(fixedpaths::kVarTmpDir)) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (name.rfind(spoolnames::kPrefix, 0) == 0) spool.push_back(name);
  }
  return spool;
}

void ClearSpool() {
  // The loop runs over a finished list, so unlinking does not disturb a directory scan in
  // progress.
  for (const std::string& name : SpoolEntries()) ::unlink((std::string(fixedpaths::kVarTmpDir) + "/" + name).c_str());
}

void MakeFixedDirs() {
  for (const char* dir : {fixedpaths::kVarTmpDir, fixedpaths::kTmpDir}) {
    // The mode is set by a separate chmod, which the umask does not affect, so the write bits for
    // others and the sticky bit arrive as given.
    testutil::MakeDirs(dir);
    ::chmod(dir, 01777);
  }
}

// An unprefixed build has the plain system path here, and any other value counts as private.
bool HavePrivateRoot() { return std::string(fixedpaths::kVarTmpDir) != "/var/tmp"; }

}  // namespace hostile
